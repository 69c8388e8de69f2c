// How well a text stands out from its background, judged from a screenshot as a reader's eye
// gets it: of the pixels that differ from the background, the share whose WCAG contrast with it
// is at least 3:1, the least that WCAG asks of large text.

import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

export const textContrastRule =
  JSON.parse(readFileSync(new URL('../shared/text_contrast.json', import.meta.url)));
export const largeTextContrast = textContrastRule.minimum_contrast;

// A PNG's pixels as RGBA bytes, row by row. Browsers' screenshots are 8-bit RGB or RGBA, not
// interlaced; anything else is refused rather than misread.
export function decodePng(png) {
  const bytes = Buffer.from(png);
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let header;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
        colorType: body[9], interlace: body[12] };
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = { 2: 3, 6: 4 }[header?.colorType];
  if (!channels || header.depth !== 8 || header.interlace !== 0) {
    throw new Error(`a PNG of a kind no browser gives: ${JSON.stringify(header)}`);
  }
  const { width, height } = header;
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = y * stride;
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? rows[out + i - channels] : 0;
      const up = y > 0 ? rows[out + i - stride] : 0;
      const upLeft = y > 0 && i >= channels ? rows[out + i - stride - channels] : 0;
      let predicted;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = left; break;
        case 2: predicted = up; break;
        case 3: predicted = (left + up) >> 1; break;
        case 4: {
          const p = left + up - upLeft;
          const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
          predicted = a <= b && a <= c ? left : b <= c ? up : upLeft;
          break;
        }
        default: throw new Error(`PNG row ${y} has filter ${filter}`);
      }
      rows[out + i] = (line[i] + predicted) & 0xff;
    }
  }
  const pixels = new Uint8Array(width * height * 4);
  for (let p = 0; p < width * height; p++) {
    for (let c = 0; c < 3; c++) pixels[p * 4 + c] = rows[p * channels + c];
    pixels[p * 4 + 3] = channels === 4 ? rows[p * channels + 3] : 255;
  }
  return { width, height, pixels };
}

function linear(channel) {
  const c = channel / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

// WCAG's relative luminance of an sRGB colour [r, g, b] in 0..255.
export function relativeLuminance([r, g, b]) {
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrastRatio(one, other) {
  const [light, dark] = [relativeLuminance(one), relativeLuminance(other)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

// Of the opaque pixels of `image` within `box` (in the image's pixels) that differ from
// `background`, how many there are and the share of them at least 3:1 from it. A pixel that is
// not opaque is an error: a screenshot shows what the screen shows.
export function contrastShare(image, box, background) {
  const x0 = Math.max(0, Math.floor(box.x));
  const y0 = Math.max(0, Math.floor(box.y));
  const x1 = Math.min(image.width, Math.ceil(box.x + box.width));
  const y1 = Math.min(image.height, Math.ceil(box.y + box.height));
  let differing = 0;
  let contrasting = 0;
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const at = (y * image.width + x) * 4;
      const pixel = image.pixels.subarray(at, at + 4);
      if (pixel[3] !== 255) throw new Error(`pixel ${x},${y} is not opaque: ${pixel}`);
      if (pixel[0] === background[0] && pixel[1] === background[1] &&
        pixel[2] === background[2]) continue;
      differing++;
      if (contrastRatio(pixel, background) >= largeTextContrast) contrasting++;
    }
  }
  return { differing, share: differing === 0 ? 0 : contrasting / differing };
}
