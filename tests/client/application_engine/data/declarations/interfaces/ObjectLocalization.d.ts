declare interface BrowseOptions {
  open?: boolean | true;
  save?: boolean | false;
  title?: string | '';
  directory?: string | '';
  file?: string | '';
  promptOverwrite?: boolean | true;
  pickFolders?: boolean | false;
  disableDirectoryChange?: boolean | false;
  pathMustExist?: boolean | false;
  fileMustExist?: boolean | false;
  showHidden?: boolean | false;
  hideReadOnly?: boolean | false;
  multiSelect?: boolean | true;
  addToRecent?: boolean | true;
  filter?: string[] | ['Text files (*.txt)|*.TXT', 'All files(*.*)|*.*' ];
  selectFilter?: string | '';
}

