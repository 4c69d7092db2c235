declare class FileStorage {
  name: string;
  driver: string;
  host: string;
  user: string;
  password: string;
}

