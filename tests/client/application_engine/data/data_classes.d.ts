// Stand-ins for what a server's data classes add to the declaration file: the script
// classes of the applications, of the grantees and of the icons.
declare class App extends __App {}
declare class Apps extends __Apps {}
declare class Grantee extends __Grantee {}
declare class Grantees extends __Grantees {}
declare class Icon extends __Record {}
declare class Icons {}


// A data class of the test server's sample as its module declares it: the static members
// that start a query, and its list class that the selects answer.
declare class Customer extends __Record {
  static readonly title: __Field;
  static where(field: string|__field, op: WhereOperator, value?: any, case_ins?: boolean | false): __Query<Customers>;
  static orderBy( field: string|__field, order?: SortOrder ): __Query<Customers>;
  static select( ...fields: (string|__field)[] ): Customers;
  static selectAsync(  ...fields: (string|__field)[] ): Promise<Customers>;
}
declare class Customers extends __Records {}
// A query chain as applications write it.
type CustomersByTitle = ReturnType<ReturnType<ReturnType<typeof Customer.where>["orderBy"]>["selectAsync"]>;
declare const customersByTitle: CustomersByTitle;
declare const customersHaving: ReturnType<ReturnType<typeof Customer.orderBy>["having"]>;
