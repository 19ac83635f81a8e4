// The payload of the update benchmark and how a page encodes it. The application's page
// (run.py) and the bare probe (bare_bulk.cc) both run this one text, so the two sides push the
// same bytes as the same base64 pieces and their figures compare.
const makePayload = (total) => {
  const payload = new Uint8Array(total), words = new Uint32Array(payload.buffer);
  let x = 2463534242;
  for (let i = 0; i < words.length; i++) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; words[i] = x >>> 0; }
  return payload;
};
const encode = (bytes) => {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(s);
};
// The 32-bit sum of the piece's words, which the bare probe checks after decoding.
const wordSum = (bytes) => {
  const w = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2);
  let s = 0;
  for (let i = 0; i < w.length; i++) s = (s + w[i]) >>> 0;
  return s;
};
