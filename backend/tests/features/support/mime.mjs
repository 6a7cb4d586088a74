// Reading a received mail as a mail program would: headers (unfolded), the
// parts of multipart bodies, base64 and quoted-printable bodies, and file
// names in RFC 2231 (with continuations) or RFC 2047 form.

function splitHead(text) {
  const end = text.indexOf('\r\n\r\n');
  const head = end < 0 ? text : text.slice(0, end);
  const body = end < 0 ? '' : text.slice(end + 4);
  const headers = {};
  for (const line of head.replace(/\r\n[ \t]+/g, ' ').split('\r\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
  }
  return { headers, body };
}

/** `value; a=b; c="d"` as {value, params}; RFC 2231 pieces (name*0*, name*1, …) joined and decoded. */
export function headerParams(header = '') {
  const [value, ...rest] = header.split(/;(?=(?:[^"]*"[^"]*")*[^"]*$)/);
  const plain = {};
  const pieces = {};
  for (const part of rest) {
    const eq = part.indexOf('=');
    if (eq < 0) continue;
    const key = part.slice(0, eq).trim().toLowerCase();
    let text = part.slice(eq + 1).trim();
    if (text.startsWith('"')) text = text.slice(1, -1).replace(/\\(.)/g, '$1');
    const extended = /^([^*]+)\*(?:(\d+)\*?|)$/.exec(key);
    if (extended && key.includes('*')) {
      (pieces[extended[1]] ??= []).push({ index: Number(extended[2] ?? 0), text, encoded: key.endsWith('*') });
    } else plain[key] = text;
  }
  for (const [name, list] of Object.entries(pieces)) {
    list.sort((a, b) => a.index - b.index);
    let joined = list.map((p) => p.text).join('');
    if (list[0].encoded) {
      const [charset, , encoded] = joined.split("'");
      joined = Buffer.from(encoded.replace(/%([0-9A-Fa-f]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16))), 'latin1')
        .toString(charset.toLowerCase() === 'utf-8' ? 'utf8' : 'latin1');
    }
    plain[name] = joined;
  }
  return { value: value.trim().toLowerCase(), params: plain };
}

/** RFC 2047 encoded words decoded. */
export function decodeWords(text = '') {
  return text.replace(/=\?([^?]+)\?([BbQq])\?([^?]*)\?=/g, (_, charset, kind, data) => {
    const bytes = kind.toUpperCase() === 'B'
      ? Buffer.from(data, 'base64')
      : Buffer.from(data.replace(/_/g, ' ').replace(/=([0-9A-Fa-f]{2})/g, (__, h) => String.fromCharCode(parseInt(h, 16))), 'latin1');
    return bytes.toString(charset.toLowerCase() === 'utf-8' ? 'utf8' : 'latin1');
  });
}

function decodeBody(body, encoding = '') {
  if (encoding.toLowerCase() === 'base64') return Buffer.from(body.replace(/\s+/g, ''), 'base64');
  if (encoding.toLowerCase() === 'quoted-printable')
    return Buffer.from(body.replace(/=\r\n/g, '').replace(/=([0-9A-Fa-f]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16))), 'latin1');
  return Buffer.from(body, 'latin1');
}

/** A raw mail (CRLF lines) as {headers, parts}: every leaf part with its type, file name (if any) and bytes. */
export function parseMail(raw) {
  const { headers, body } = splitHead(raw);
  const parts = [];
  const walk = (partHeaders, partBody) => {
    const type = headerParams(partHeaders['content-type'] ?? 'text/plain');
    if (type.value.startsWith('multipart/')) {
      const boundary = `--${type.params.boundary}`;
      const sections = partBody.split(new RegExp(`(?:^|\\r\\n)${boundary.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(?:--)?[ \\t]*\\r\\n?`));
      for (const section of sections.slice(1)) {
        if (section.trim() === '') continue;
        const inner = splitHead(section);
        walk(inner.headers, inner.body);
      }
      return;
    }
    const disposition = headerParams(partHeaders['content-disposition'] ?? '');
    const fileName = disposition.params.filename ?? type.params.name;
    parts.push({
      type: type.value,
      disposition: disposition.value,
      fileName: fileName === undefined ? undefined : decodeWords(fileName),
      bytes: decodeBody(partBody, partHeaders['content-transfer-encoding']),
    });
  };
  walk(headers, body);
  return { headers, type: headerParams(headers['content-type']).value, parts };
}
