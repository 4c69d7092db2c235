declare interface SummaryIntf {
  field?: string | __field | __class;
  kind?: SummaryKind;
  position?: number;
  format?: string;
}

