// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { defaultTemplateId, defaultTemplates, ensureDefaultTemplates } from './defaultTemplates';

describe('default templates', () => {
  it('are general, production and hospitality with 6, 5 and 4 questions', () => {
    const made = defaultTemplates('tour-1');
    expect(made.map((t) => [t.name, t.title, JSON.parse(t.questions_json ?? '[]').length, t.version, t.is_active])).toEqual([
      ['general', 'General Advance', 6, 1, true],
      ['production', 'Production Advance', 5, 1, true],
      ['hospitality', 'Hospitality Advance', 4, 1, true],
    ]);
    expect(defaultTemplates('tour-1').map((t) => t.id)).toEqual(made.map((t) => t.id));
  });

  it.each([
    ['the backend has none', [], true, 3],
    ['the backend has one', ['x'], false, 0],
  ])('when %s', async (_what, ids, made, creations) => {
    const create = vi.fn(async () => undefined);
    expect(await ensureDefaultTemplates('tour-1', { backendTemplateIds: async () => ids, create })).toBe(made);
    expect(create).toHaveBeenCalledTimes(creations);
  });

  it('makes nothing when the backend cannot be asked', async () => {
    const create = vi.fn(async () => undefined);
    await expect(ensureDefaultTemplates('tour-1', { backendTemplateIds: async () => Promise.reject(new Error('offline')), create })).rejects.toThrow('offline');
    expect(create).not.toHaveBeenCalled();
  });
});

describe('defaultTemplateId', () => {
  it('is a UUID made from the tour and category alone', () => {
    const tour = '6f1c2a9e-3b4d-4e5f-8a7b-9c0d1e2f3a4b';
    const ids = ['general', 'production', 'hospitality'].map((category) => defaultTemplateId(tour, category));
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(new Set(ids).size).toBe(3);
    expect(defaultTemplateId(tour, 'general')).toBe(ids[0]);
    expect(defaultTemplateId('7f1c2a9e-3b4d-4e5f-8a7b-9c0d1e2f3a4b', 'general')).not.toBe(ids[0]);
  });
});
