import inc, { answer } from './lib.mjs';
import { basename } from 'node:path';
import counter from './counter.cjs';

export const value = inc(answer);
export const name = basename('/a/b/dep.mjs');
export const count = counter.count;
