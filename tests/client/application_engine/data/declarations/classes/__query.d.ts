declare class __query {
}

