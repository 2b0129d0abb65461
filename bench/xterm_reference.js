// The reference for the local interpreter's benchmark: xterm.js headless
// (npm @xterm/headless) on the same ANSI art stream, handed over in the
// same 255-byte pieces, on an 80x25 terminal without scrollback.
//
// xterm.js reads bytes as UTF-8, which would swallow the art's code page
// 437 bytes as broken sequences and draw next to nothing; so each piece is
// handed over as the text it stands for, every byte one character (the
// bytes from 128 up as their code page 437 glyphs), decoded before the
// clock starts. Both sides then draw the same characters in the same cells.
//
//   node bench/xterm_reference.js FILE [ROUNDS]
//
// with NODE_PATH naming the node_modules folder @xterm/headless was
// installed into. Each round feeds the whole stream to a fresh terminal
// and waits for the last write's callback; the first rounds warm the JIT
// up. Prints the best and the median round in ms and MB/s (MB = 2^20
// bytes), and the processor time per round, as "key=value" words.
'use strict';
const fs = require('fs');
const { Terminal } = require('@xterm/headless');

const file = process.argv[2];
const rounds = Number(process.argv[3] || 20);
if (!file) {
    console.error('usage: node xterm_reference.js FILE [ROUNDS]');
    process.exit(2);
}
// Code page 437 from 128 to 255.
const kHigh =
    '\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4\u00C5' +
    '\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6\u00DC\u00A2\u00A3\u00A5\u20A7\u0192' +
    '\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA\u00BA\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB\u00BB' +
    '\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255D\u255C\u255B\u2510' +
    '\u2514\u2534\u252C\u251C\u2500\u253C\u255E\u255F\u255A\u2554\u2569\u2566\u2560\u2550\u256C\u2567' +
    '\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B\u256A\u2518\u250C\u2588\u2584\u258C\u2590\u2580' +
    '\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5\u2229' +
    '\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A\u207F\u00B2\u25A0\u00A0';
const kChar = [];
for (let b = 0; b < 256; ++b) kChar.push(b < 128 ? String.fromCharCode(b) : kHigh[b - 128]);

const stream = fs.readFileSync(file);
const pieces = [];
for (let i = 0; i < stream.length; i += 255) {
    let text = '';
    for (let j = i; j < Math.min(i + 255, stream.length); ++j) text += kChar[stream[j]];
    pieces.push(text);
}

function round() {
    return new Promise((resolve) => {
        const term = new Terminal({ cols: 80, rows: 25, scrollback: 0, allowProposedApi: true });
        const cpu = process.cpuUsage();
        const start = process.hrtime.bigint();
        for (let i = 0; i + 1 < pieces.length; ++i) term.write(pieces[i]);
        term.write(pieces[pieces.length - 1], () => {
            const ms = Number(process.hrtime.bigint() - start) / 1e6;
            const used = process.cpuUsage(cpu);
            term.dispose();
            resolve({ ms, cpuMs: (used.user + used.system) / 1e3 });
        });
    });
}

(async () => {
    const times = [];
    for (let r = 0; r < rounds; ++r) times.push(await round());
    const measured = times.slice(Math.min(2, rounds - 1)).sort((a, b) => a.ms - b.ms);
    const mb = stream.length / 1048576;
    const best = measured[0], median = measured[Math.floor(measured.length / 2)];
    console.log(`bytes=${stream.length} best_ms=${best.ms.toFixed(1)} median_ms=${median.ms.toFixed(1)} ` +
                `median_cpu_ms=${median.cpuMs.toFixed(1)} best_MBps=${(mb / best.ms * 1e3).toFixed(2)} ` +
                `median_MBps=${(mb / median.ms * 1e3).toFixed(2)}`);
})();
