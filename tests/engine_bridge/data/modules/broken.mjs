import { missing } from './does-not-exist.mjs';
export default missing;
