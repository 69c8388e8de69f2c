'use strict';
// The page's face of the draw: the core, compiled to WebAssembly, decides every text, colour and
// step of a draw; this only shows each step and arms the one that follows, as the desktop
// program's window does.
(() => {
    // The script before this one has told that this browser cannot run the core.
    if (window.lotteryTooOld)
        return;
    const entry = document.getElementById('range-entry');
    const button = document.getElementById('draw-button');
    const result = document.getElementById('result');
    const announcer = document.getElementById('announcer');

    // DrawStep::Next.
    const nextNumber = 1;
    const nextColor = 2;

    let core = null;
    const utf8 = new TextDecoder();

    // Bounds come back from i64 results as signed BigInts.
    const unsigned64 = (value) => BigInt.asUintN(64, value);

    // Copies `text` as UTF-16 code units into the core's text buffer, unpaired surrogates and
    // all, and returns its length.
    function writeText(text) {
        const units = new Uint16Array(core.memory.buffer, core.text_buffer(text.length),
            text.length);
        for (let i = 0; i < text.length; ++i)
            units[i] = text.charCodeAt(i);
        return text.length;
    }

    function readUtf8(address, length) {
        return utf8.decode(new Uint8Array(core.memory.buffer, address, length));
    }

    // Reads the core's StepView at `address`.
    function readStep(address) {
        const [text, textLength, color, colorLength, spoken, next, delay, count, started] =
            new Uint32Array(core.memory.buffer, address, 9);
        return {
            text: text ? readUtf8(text, textLength) : null,
            color: color ? readUtf8(color, colorLength) : null,
            spoken: spoken !== 0,
            next,
            delay,
            count,
            started: started !== 0,
        };
    }

    // A new node each time, so that screen readers speak the same text again when it repeats;
    // Orca also passes over a text equal to the last, so a repeat gets an unspoken zero-width
    // space, which the next repeat drops again.
    let lastAnnounced = '';
    function announce(text) {
        const line = document.createElement('div');
        line.textContent = text === lastAnnounced ? text + '\u200b' : text;
        lastAnnounced = line.textContent;
        announcer.textContent = '';
        announcer.appendChild(line);
    }

    // Runs `callback` once `delay` ms have passed, never before. Browsers may run a timer a few
    // milliseconds before its time (Chromium lets a wake-up come early by its leeway, to batch
    // wake-ups), so an early timer waits out the rest. Returns the timer, for `cancel`.
    function after(delay, callback) {
        const due = performance.now() + delay;
        const timer = {};
        const check = () => {
            const left = due - performance.now();
            if (left > 0)
                timer.id = setTimeout(check, left);
            else
                callback();
        };
        timer.id = setTimeout(check, delay);
        return timer;
    }

    function cancel(timer) {
        if (timer)
            clearTimeout(timer.id);
    }

    // The one pending step of the colour cycle; a new one replaces it.
    let colorTimer = null;

    function perform(step, bounds) {
        if (step.text !== null) {
            result.textContent = step.text;
            if (step.spoken)
                announce(step.text);
        }
        if (step.color !== null)
            result.style.color = step.color;
        if (step.next === nextNumber) {
            after(step.delay, () => animateDraw(bounds, step.count));
        } else if (step.next === nextColor) {
            cancel(colorTimer);
            colorTimer = after(step.delay, cycleRainbowColors);
        }
    }

    function animateDraw(bounds, count) {
        perform(readStep(core.animate_draw(bounds[0], bounds[1], count)), bounds);
    }

    function cycleRainbowColors() {
        colorTimer = null;
        perform(readStep(core.cycle_rainbow_colors()));
    }

    function startDraw() {
        if (!core)
            return;
        const step = readStep(core.start_draw(writeText(entry.value)));
        perform(step);
        if (!step.started)
            return;
        const bounds = [core.bound_start(), core.bound_end()];
        // The flashed numbers stay red: the last winner's colours stop here and resume with the
        // next winner where they left off.
        cancel(colorTimer);
        colorTimer = null;
        // The numbers start once the busy text has been painted: the frame callback runs before
        // the paint, its timeout after it. Presses in between find the draw busy.
        requestAnimationFrame(() => setTimeout(() => animateDraw(bounds, 0), 0));
    }

    function refuse(event) {
        event.preventDefault();
        if (core)
            perform(readStep(core.invalid_range_step()));
    }

    // Whether `incoming` code units in place of the selection keep the entry within its length.
    // A line break pair arrives as one character at most: browsers strip line breaks from a
    // single-line entry or turn each into a space.
    function fits(incoming) {
        const length = incoming.replace(/\r\n/g, '\n').length;
        const replaced = entry.selectionEnd - entry.selectionStart;
        return entry.value.length - replaced + length <= entry.maxLength;
    }

    // An insert that would make the entry too long is refused whole before it changes anything;
    // maxlength stays as a backstop for edits that come without an event that can be cancelled,
    // such as an input method's composition.
    // A paste on one line that fits goes in whole, put in by the page: Chromium, where it does
    // not count the entry as focused, cuts a paste down to the room that maxlength leaves beside
    // the whole text, the selection that the paste replaces included. A paste with line breaks
    // is left to the browser, which strips them or turns them into spaces.
    entry.addEventListener('paste', (event) => {
        const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
        if (!fits(text)) {
            refuse(event);
        } else if (text !== '' && !/[\r\n]/.test(text)) {
            event.preventDefault();
            entry.setRangeText(text, entry.selectionStart, entry.selectionEnd, 'end');
            entry.dispatchEvent(new InputEvent('input',
                { bubbles: true, inputType: 'insertFromPaste', data: text }));
        }
    });
    // Undo and redo are no inserts, and maxlength does not hold them back: where the page has
    // put a paste in itself, the browser's undo history no longer matches the text, and Chromium
    // undid an edit into a text of 1,114 code units. Such an edit is taken back as it arrives,
    // to the text and selection from before it.
    let beforeEdit = null;
    entry.addEventListener('input', () => {
        if (entry.value.length <= entry.maxLength || beforeEdit === null)
            return;
        entry.value = beforeEdit.value;
        entry.setSelectionRange(beforeEdit.start, beforeEdit.end);
    });
    entry.addEventListener('beforeinput', (event) => {
        beforeEdit = { value: entry.value, start: entry.selectionStart, end: entry.selectionEnd };
        if (!event.cancelable || !event.inputType.startsWith('insert'))
            return;
        const text = event.data !== null
            ? event.data
            : event.dataTransfer ? event.dataTransfer.getData('text/plain') : '';
        // WebKit cuts what is typed down to the room left before it tells of it, so a typed
        // text that arrives empty was cut.
        if (!fits(text) || (event.inputType === 'insertText' && text === ''))
            refuse(event);
    });

    button.addEventListener('click', startDraw);

    const random = {
        random_words(address, count) {
            crypto.getRandomValues(new Uint32Array(core.memory.buffer, address, count));
        },
    };

    // Browsers without Uint8Array.fromBase64 (Chromium before 140, Firefox before 133, Safari
    // before 18.2) go through a binary string, a byte at a time but without a call for each.
    function decodeBase64(text) {
        if (Uint8Array.fromBase64)
            return Uint8Array.fromBase64(text);
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i)
            bytes[i] = binary.charCodeAt(i);
        return bytes;
    }

    function startCore(instance) {
        core = instance.exports;
        core._initialize();
        const bound = (value, name) => {
            const number = BigInt(value);
            if (number < 0n || number !== unsigned64(number))
                throw new RangeError(`${name} is not a 64-bit unsigned number`);
            return number;
        };
        window.lotteryCore = Object.freeze({
            parseRange(text) {
                if (!core.parse_range(writeText(String(text))))
                    return null;
                return [unsigned64(core.bound_start()), unsigned64(core.bound_end())];
            },
            drawUniform(start, end) {
                const first = bound(start, 'start');
                const last = bound(end, 'end');
                if (first > last)
                    throw new RangeError('start is greater than end');
                return unsigned64(core.draw_uniform(first, last));
            },
        });
    }

    // Compiled here and now, not through a promise: its result would come only in a task after
    // the page's first layout, which waits on the fonts, so the first presses would find no core.
    // This takes about a millisecond, before that layout. A browser that refuses to compile on the
    // page's thread (older Chromium did above 4 KB) throws a RangeError and takes the promise.
    const wasm = decodeBase64(document.getElementById('core').textContent.trim());
    const imports = { env: random };
    let instance = null;
    try {
        instance = new WebAssembly.Instance(new WebAssembly.Module(wasm), imports);
    } catch (error) {
        if (!(error instanceof RangeError))
            throw error;
        WebAssembly.instantiate(wasm, imports).then((result) => startCore(result.instance));
    }
    if (instance)
        startCore(instance);
})();
