import { describe, expect, it, vi } from 'vitest';
import { readReceipt, ReceiptUploadError, type ReceiptServices } from './readReceipt';
import { receiptPrompt } from './receiptPrompt';
import { dashboardPrefillDefaults, readingOfAnswer, receiptPrefill } from './receiptReading';

const READING = { date: '2025-06-08', merchant_name: 'Café Praha', net_amount: 100, vat_amount: 21, currency: 'CZK' };

describe('readingOfAnswer', () => {
  it.each([
    ['fenced JSON text', { text: '```json\n' + JSON.stringify(READING) + '\n```' }, READING],
    ['fence without a language', { text: '```\n{"merchant_name":"Pret"}\n```' }, { merchant_name: 'Pret' }],
    ['bare JSON text with blanks', { text: '  {"vat_amount": 0}  ' }, { vat_amount: 0 }],
    ['the answer itself', READING, READING],
    ['unparsable text', { text: 'Sorry, I cannot read this receipt.' }, null],
    ['text holding a list', { text: '[1, 2]' }, null],
    ['an error answer', { error: 'model overloaded' }, null],
    ['no answer', null, null],
    ['a bare string', 'hello', null],
  ])('%s', (_, answer, expected) => {
    expect(readingOfAnswer(answer)).toEqual(expected);
  });
});

describe('receiptPrefill', () => {
  const dialog = { date: '2026-01-02', name: 'Typed', category: 'production_expenses', netAmount: '12', currency: 'EUR', description: 'Typed text' };
  const url = 'https://files.example/receipt.jpg';
  it.each([
    ['a full reading', { ...READING, category: 'misc_expenses', payment_method: 'cash', description: 'Lunch' }, dialog,
      { date: '2025-06-08', name: 'Café Praha', category: 'misc_expenses', paymentMethod: 'cash', netAmount: '100', vatAmount: '21', currency: 'CZK', description: 'Lunch', receiptUrl: url }],
    ['no reading keeps the form and pays by card', null, dialog,
      { date: '2026-01-02', name: 'Typed', category: 'production_expenses', paymentMethod: 'credit_card', netAmount: '12', vatAmount: '0', currency: 'EUR', description: 'Typed text', receiptUrl: url }],
    ['amount stands in for a missing net amount; "card" is a credit card', { amount: '45.50', payment_method: 'card' }, dialog,
      expect.objectContaining({ netAmount: '45.50', paymentMethod: 'credit_card', vatAmount: '0' })],
    ['unusable day, currency and amounts fall back', { date: '8 June', currency: '€', net_amount: 'twelve', vat_amount: null }, dialog,
      expect.objectContaining({ date: '2026-01-02', currency: 'EUR', netAmount: '12', vatAmount: '0' })],
    ['lower-case code is read', { currency: 'chf', payment_method: 'CASH' }, dialog, expect.objectContaining({ currency: 'CHF', paymentMethod: 'cash' })],
    ['a reading silent on the method leaves the user\'s cash', { amount: '45.90', currency: 'PLN' }, { ...dialog, paymentMethod: 'cash' },
      expect.objectContaining({ paymentMethod: 'cash', netAmount: '45.90', currency: 'PLN' })],
    ['a method the reading cannot place leaves the user\'s choice', { payment_method: 'unknown' }, { ...dialog, paymentMethod: 'bank_transfer' }, expect.objectContaining({ paymentMethod: 'bank_transfer' })],
    ['a debit card is read as a credit card', { payment_method: 'Visa Debit' }, { ...dialog, paymentMethod: 'cash' }, expect.objectContaining({ paymentMethod: 'credit_card' })],
    ['the dashboard defaults', null, dashboardPrefillDefaults('IMG_0042.jpg', '2026-03-04'),
      { date: '2026-03-04', name: '', category: 'misc_expenses', paymentMethod: 'credit_card', netAmount: '', vatAmount: '0', currency: 'GBP', description: 'IMG_0042.jpg', receiptUrl: url }],
  ])('%s', (_, reading, defaults, expected) => {
    expect(receiptPrefill(reading, url, defaults)).toEqual(expected);
  });
});

describe('receiptPrompt', () => {
  it.each([
    [true, ['Czech Republic CZK', 'Bulgaria BGN', 'production_rehearsal_expenses', 'YYYY-MM-DD', 'MWST']],
    [false, ['Do NOT default to EUR', 'misc_expenses']],
  ])('names the countries: %s', (nameCountries, words) => {
    const prompt = receiptPrompt({ nameCountries });
    for (const word of words) expect(prompt).toContain(word);
    expect(prompt.includes('Poland PLN')).toBe(nameCountries);
  });
});

describe('readReceipt', () => {
  const heic = new File([new Uint8Array([1, 2, 3])], 'IMG_1.HEIC', { type: 'image/heic' });
  const jpeg = new File([new Uint8Array([4, 5, 6])], 'IMG_1.jpg', { type: 'image/jpeg' });
  function services(overrides: Partial<ReceiptServices> = {}) {
    const all = {
      prepare: vi.fn(async () => jpeg),
      upload: vi.fn(async () => 'https://backend/storage/v1/object/authenticated/uploads/IMG_1.jpg'),
      encode: vi.fn(async () => ({ base64: 'BAUG', media_type: 'image/jpeg' })),
      ask: vi.fn(async () => ({ text: '```json\n{"merchant_name":"Boots"}\n```' })),
      ...overrides,
    };
    return all as typeof all & ReceiptServices;
  }

  it('stores the converted picture and reads that same JPEG', async () => {
    const s = services();
    const result = await readReceipt(heic, { services: s });
    expect(result).toEqual({ fileUrl: 'https://backend/storage/v1/object/authenticated/uploads/IMG_1.jpg', reading: { merchant_name: 'Boots' } });
    expect(s.upload).toHaveBeenCalledWith(jpeg);
    expect(s.encode).toHaveBeenCalledWith(jpeg);
    const body = vi.mocked(s.ask).mock.calls[0][0] as unknown as { prompt: string; inline_image: unknown; model: string };
    expect(body.inline_image).toEqual({ base64: 'BAUG', media_type: 'image/jpeg' });
    expect(body.prompt).toBe(receiptPrompt());
    expect(body.model).toBeTruthy();
  });

  it('an upload failure ends the reading before anything is asked', async () => {
    const s = services({ upload: vi.fn(async () => { throw new Error('disk full'); }) });
    await expect(readReceipt(jpeg, { services: s })).rejects.toBeInstanceOf(ReceiptUploadError);
    expect(s.ask).not.toHaveBeenCalled();
  });

  it.each([
    ['the picture cannot be drawn', { encode: vi.fn(async () => { throw new Error('decode failed'); }) }],
    ['the function refuses', { ask: vi.fn(async () => { throw Object.assign(new Error('AI service returned HTTP 503'), { status: 503 }); }) }],
    ['the answer is no reading', { ask: vi.fn(async () => ({ error: 'no provider' })) }],
  ])('%s: the stored receipt stays, without a reading', async (_, overrides) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const result = await readReceipt(jpeg, { services: services(overrides) });
    expect(result).toEqual({ fileUrl: 'https://backend/storage/v1/object/authenticated/uploads/IMG_1.jpg', reading: null });
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});
