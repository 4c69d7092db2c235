// The anchor of the waiting benchmark (bench/idle_wait.cpp), for Node.js 20: the sample
// application Demo.Sleeping's own wait module, run by the machine's Node.js with the same
// arguments (the JSON text in argv[3]); prints what it answers.
import { pathToFileURL } from 'node:url';

const { wait } = await import(pathToFileURL(process.argv[2]).href);
console.log(JSON.stringify(await wait(JSON.parse(process.argv[3]))));
