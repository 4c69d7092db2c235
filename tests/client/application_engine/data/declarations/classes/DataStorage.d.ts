declare class DataStorage {
  name: string;
  driver: string;
  host: string;
  user: string;
  password: string;
  charset: string;
}

