declare class __class {
  constructor( dcDBName: string, dcJSname: string, dcAlias: string, parentClass?: __class  );
  readonly className: string;
  readonly classDatabaseName: string;
  readonly classAlias: string;
  readonly classParent: __class;
  readonly workingStorages: Storages;
  readonly archiveStorages: Storages;
  readonly all: __field;
}

