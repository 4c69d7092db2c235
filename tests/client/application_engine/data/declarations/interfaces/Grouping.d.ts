declare interface GroupingIntf {
  field?: string | __field | __class;
}

