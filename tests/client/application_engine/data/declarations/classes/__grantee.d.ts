declare class __grantee extends __record {
}

