// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { isPdfAttachment, sharedDocuments, shareQuestion, shareVenueSpec, type ShareDeps } from './shareVenueSpec';
import { safeFileName, specObjectPath } from '../documents/storedFiles/specFiles';
import type { CanonicalVenue } from './venueRecord';

const venue = { id: 'venue-1', name: 'Roundhouse' } as CanonicalVenue;

function deps(overrides: Partial<ShareDeps> = {}) {
  const calls: { upload?: [string, string]; append?: [string, string, string] } = {};
  const base: ShareDeps = {
    signedUrl: async (reference) => `${reference}?signed`,
    fetch: async () => new Response('%PDF', { status: 200 }),
    upload: async (path, _file, type) => { calls.upload = [path, type]; return `https://backend.example/storage/v1/object/public/venue-specs/${path}`; },
    append: async (venueId, url, filename) => { calls.append = [venueId, url, filename]; },
    readVenue: async () => ({ ...venue, spec_pdf_urls: [{ url: 'u' }] }) as CanonicalVenue,
    putIntoMatches: vi.fn(),
    refreshMatches: vi.fn(async () => {}),
    now: () => 1700000000000,
    ...overrides,
  };
  return { base, calls };
}

afterEach(() => vi.restoreAllMocks());

describe('sharing a tech spec', () => {
  it.each([
    ['Tech Rider v2 (final).pdf', 'Tech_Rider_v2_final_.pdf'],
    ['plan.PDF', 'plan.PDF'],
    ['Ünïcode Ståge.pdf', '_n_code_St_ge.pdf'],
  ])('safe name of %j is %j', (name, expected) => expect(safeFileName(name)).toBe(expected));

  it('stores the file under the record\'s folder, appends it, and answers the success text', async () => {
    const { base, calls } = deps();
    const answer = await shareVenueSpec({ file_url: 'https://files/a.pdf', file_name: 'Tech Rider v2 (final).pdf', file_type: 'application/pdf' }, venue, base);
    expect(answer).toBe('Shared as venue tech spec');
    expect(calls.upload).toEqual(['venue-1/1700000000000-Tech_Rider_v2_final_.pdf', 'application/pdf']);
    expect(calls.append).toEqual(['venue-1', 'https://backend.example/storage/v1/object/public/venue-specs/venue-1/1700000000000-Tech_Rider_v2_final_.pdf', 'Tech Rider v2 (final).pdf']);
    expect(base.putIntoMatches).toHaveBeenCalled();
    expect(base.refreshMatches).toHaveBeenCalled();
  });

  it.each<[string, Partial<ShareDeps>, string]>([
    ['download', { fetch: async () => new Response('no', { status: 403 }) }, 'Could not share: Download failed: 403'],
    ['upload', { upload: async () => { throw new Error('Upload failed: too big'); } }, 'Could not share: Upload failed: too big'],
    ['append', { append: async () => { throw new Error('invalid_url'); } }, 'Could not share: Share failed: invalid_url'],
  ])('a failed %s is answered', async (_, overrides, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await shareVenueSpec({ file_url: 'x', file_name: 'a.pdf' }, venue, deps(overrides).base)).toBe(expected);
  });

  it('uses the default names', async () => {
    const { base, calls } = deps();
    await shareVenueSpec({ file_url: 'x' }, venue, base);
    expect(calls.upload?.[0]).toBe(specObjectPath('venue-1', 'venue-spec.pdf', 1700000000000));
    expect(calls.append?.[2]).toBe('Venue spec.pdf');
  });

  it.each([
    [{ file_type: 'application/pdf', file_name: 'rider' }, true],
    [{ file_name: 'RIDER.PDF' }, true],
    [{ file_name: 'rider.docx', file_type: 'application/msword' }, false],
  ])('isPdfAttachment(%j)', (attachment, expected) => expect(isPdfAttachment(attachment)).toBe(expected));

  it('asks with the file and the record\'s name', () => {
    expect(shareQuestion({ file_name: 'a.pdf' }, null)).toBe(
      'Contribute this PDF (a.pdf) to the Tourvane venue database for this venue? Other users on this venue will see it as a shared tech spec.');
  });

  it('lists the external spec first (web links only), then each shared file', () => {
    expect(sharedDocuments({ tech_specs_url: 'https://v.example/spec.pdf', spec_pdf_urls: [{ url: 'u1', filename: 'Rider' }, { url: null }, { url: 'u3' }] })).toEqual([
      { label: 'Venue tech spec (PDF)', url: 'https://v.example/spec.pdf', signed: false },
      { label: 'Rider', url: 'u1', signed: true },
      { label: 'Venue spec 3', url: 'u3', signed: true },
    ]);
    expect(sharedDocuments({ tech_specs_url: 'javascript:alert(1)', spec_pdf_urls: [] })).toEqual([]);
  });
});
