declare class __grantees extends __records {
}

