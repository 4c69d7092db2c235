declare interface SortingIntf {
  field?: string | __field | __class;
  sorting?: SortingOrder;
}

