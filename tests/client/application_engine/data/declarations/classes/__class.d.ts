declare class __class {
  constructor( dcDBName: string, dcJSname: string, dcAlias: string, parentClass?: __class  );
  readonly classId: string;
  readonly className: string;
  readonly classDatabaseName: string;
  readonly classAlias: string;
  readonly classLabel: string;
  readonly classDescription: string;
  readonly classCategory: string;
  readonly classIcon: string;
  readonly classParent: __class;
  readonly workingStorages: Storages;
  readonly archiveStorages: Storages;
  readonly availableRights: Right[];
  readonly maximumRight: string[];
  readonly rights: __recordRight[];
  readonly isDocumentClass: boolean;
  readonly isCustomClass: boolean;
  readonly isMemoryClass: boolean;
  readonly hasFiles: boolean;
  readonly hasSecurity: boolean;
  readonly hasDetails: boolean;
  readonly hasRecordIntegrity: boolean;
  readonly hasFileIntegrity: boolean;
  readonly logsChanges: boolean;
  readonly ocrTemplates: OCRTemplates;
  checkRight( right: string ): boolean;
  grantRights( grantee: Grantee, allow: string[], deny: string[] ): void;
  revokeRights( grantee: Grantee ): void;
  schema(): Schema;
  schemaAsync(): Promise<Schema>;
  readonly all: __field;
}

