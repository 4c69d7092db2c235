declare type __QueryHaving<Ts> = __Query<Ts>;

