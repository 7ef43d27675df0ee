'use strict';
// What the test peers share: their command line and their output records.

// --name=value arguments over the defaults.

function parseOptions(defaults) {
  const out = { ...defaults };
  for (const arg of process.argv.slice(2)) {
    const m = /^--([a-z-]+)=(.*)$/.exec(arg);
    if (!m) {
      throw new Error('bad argument: ' + arg);
    }
    out[m[1]] = m[2];
  }
  return out;
}

// One JSON record a line on standard output, read by the tests.
function record(item) {
  process.stdout.write(JSON.stringify(item) + '\n');
}

module.exports = { parseOptions, record };
