import { describe, expect, it } from 'vitest';
import { linkifyAddresses, linkTarget } from './linkifyAddresses';

const link = (text: string, href = linkTarget(text)) =>
  `<a href="${href}" target="_blank" rel="noopener noreferrer">${text}</a>`;

describe('linkifyAddresses', () => {
  it.each([
    ['a host with a listed suffix and a path', '<p>Parking: venue.co.uk/parking/map now</p>', `<p>Parking: ${link('venue.co.uk/parking/map', 'https://venue.co.uk/parking/map')} now</p>`],
    ['an https address', '<p>See https://x.io/a?b=1 please</p>', `<p>See ${link('https://x.io/a?b=1', 'https://x.io/a?b=1')} please</p>`],
    ['an http address', 'go http://venue.com', `go ${link('http://venue.com', 'http://venue.com')}`],
    ['a www address', 'www.example.org', link('www.example.org', 'https://www.example.org')],
    ['an address ending before a closing parenthesis', '(see rider.io/a)', `(see ${link('rider.io/a', 'https://rider.io/a')})`],
    ['two addresses in one text', 'a.com and b.de', `${link('a.com')} and ${link('b.de')}`],
    ['a sub-domain', 'tickets.venue.com', link('tickets.venue.com')],
    ['a host that begins with "http"', 'httpbin.org/get', link('httpbin.org/get', 'https://httpbin.org/get')],
  ])('links %s', (_name, input, expected) => {
    expect(linkifyAddresses(input)).toBe(expected);
  });

  it.each([
    ['an address already inside a link', '<p><a href="https://a.com">visit a.com now</a></p>'],
    ['an address inside code', '<p><code>curl api.example.com/x</code></p>'],
    ['an address inside a preformatted block', '<pre>www.example.com</pre>'],
    ['a host with a suffix not in the list', '<p>see example.xyz</p>'],
    ['a longer word that only starts like a suffix', '<p>example.community</p>'],
    ['the host of an e-mail address', '<p>crew@mail.venue.com</p>'],
    ['text without an address', '<p>Load-in at 14:00</p>'],
  ])('leaves %s alone', (_name, input) => {
    expect(linkifyAddresses(input)).toBe(input);
  });

  it('builds link text from the address itself, so markup-like text stays text', () => {
    const html = linkifyAddresses('<p>x.com &lt;b&gt;</p>');
    expect(html).toBe(`<p>${link('x.com')} &lt;b&gt;</p>`);
  });
});
