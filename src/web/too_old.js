// Runs before the page's own script and in syntax that any browser reads, so that a browser that
// cannot run the core says so, where a press would otherwise do nothing: the core needs
// WebAssembly and BigInt, and its bounds cross between them as 64-bit integers.
(function () {
    'use strict';
    var message = @MESSAGE@;
    var result = document.getElementById('result');

    // The result label's first colour, for the too old as for the rest. Set here, through its
    // style object, as the page's policy lets in no style attribute.
    result.style.color = @INITIAL_COLOR@;

    function runsTheCore() {
        if (typeof WebAssembly !== 'object' || typeof BigInt !== 'function')
            return false;
        try {
            // (module (func (export "f") (param i64) (result i64) local.get 0))
            var echo = new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0, 97,
                115, 109, 1, 0, 0, 0, 1, 6, 1, 96, 1, 126, 1, 126, 3, 2, 1, 0, 7, 5, 1, 1, 102,
                0, 0, 10, 6, 1, 4, 0, 32, 0, 11]))).exports.f;
            return echo(BigInt(1)) === BigInt(1);
        } catch (error) {
            return false;
        }
    }

    if (runsTheCore())
        return;
    window.lotteryTooOld = true;
    var announcer = document.getElementById('announcer');
    var spoken = '';

    // As the page's own announcements: a new node each time, a repeat marked by an unspoken
    // zero-width space, so that screen readers speak it on every press.
    function announce() {
        var line = document.createElement('div');
        line.textContent = spoken === message ? message + '\u200b' : message;
        spoken = line.textContent;
        announcer.textContent = '';
        announcer.appendChild(line);
    }

    result.textContent = message;
    document.getElementById('draw-button').addEventListener('click', announce, false);
    // A live region that changes while the page loads may go unspoken.
    window.addEventListener('load', function () {
        setTimeout(announce, 0);
    }, false);
}());
