// Adding or editing a merch item: photo, name, variant chips, prices per currency (optionally per variant)
// and the starting stock of each variant.
import { useState, type KeyboardEvent } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { StoredImage } from '../../app/layout/StoredImage';
import { toast } from '../../app/toast/toastStore';
import { Core } from '../../backend/integrations/core';
import { MERCH_CURRENCIES } from '../logic/currencies';
import { onHandAfterStartChange, variantsOf } from '../logic/stock';
import { entities, errorText, newId, type MerchItem, type MerchPrice, type MerchStock } from '../merchData';
import { Field, MerchDialog, selectClass } from '../shared/MerchDialog';

interface PriceRowDraft {
  currency: string;
  amount: string;
}

export function MerchItemEditor({
  tourId,
  artistId,
  item,
  prices,
  stock,
  onClose,
  onSaved,
}: {
  tourId: string;
  artistId: string | null;
  item: MerchItem | null;
  prices: MerchPrice[];
  stock: MerchStock[];
  onClose: () => void;
  onSaved: () => void;
}) {
  const mine = item ? prices.filter((p) => p.item_id === item.id) : [];
  const [name, setName] = useState(item?.name ?? '');
  const [variants, setVariants] = useState<string[]>(variantsOf(item));
  const [variantText, setVariantText] = useState('');
  const [imageUrl, setImageUrl] = useState<string | null>(item?.image_url ?? null);
  const defaults = mine.filter((p) => !p.variant).map((p) => ({ currency: p.currency ?? '', amount: String(p.amount ?? '') }));
  const [rows, setRows] = useState<PriceRowDraft[]>(defaults.length > 0 ? defaults : [{ currency: 'GBP', amount: '' }]);
  const overrides = mine.filter((p) => p.variant);
  const [perVariant, setPerVariant] = useState(overrides.length > 0);
  const [cells, setCells] = useState<Record<string, string>>(
    Object.fromEntries(overrides.map((p) => [`${p.variant}\u0000${p.currency}`, String(p.amount ?? '')])),
  );
  const startFor = (variant: string) => {
    const row = item ? stock.find((s) => s.item_id === item.id && (s.variant ?? '') === variant) : undefined;
    return row ? String(row.starting_quantity ?? '') : '';
  };
  const [starts, setStarts] = useState<Record<string, string>>(
    Object.fromEntries((variantsOf(item).length ? variantsOf(item) : ['']).map((v) => [v, startFor(v)])),
  );
  const [saving, setSaving] = useState(false);

  function addVariant() {
    const text = variantText.trim();
    if (text && !variants.includes(text)) setVariants([...variants, text]);
    setVariantText('');
  }
  function onVariantKey(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === 'Enter' || event.key === ',') {
      event.preventDefault();
      addVariant();
    } else if (event.key === 'Backspace' && variantText === '' && variants.length > 0) {
      setVariants(variants.slice(0, -1));
    }
  }
  function move(index: number, by: -1 | 1) {
    const next = [...variants];
    const [moved] = next.splice(index, 1);
    next.splice(index + by, 0, moved);
    setVariants(next);
  }
  async function pickPhoto(file: File | undefined) {
    if (!file) return;
    try {
      const answer = (await Core.UploadFile({ file })) as { file_url?: string; url?: string };
      const url = answer.file_url ?? answer.url;
      if (!url) throw new Error('Upload returned no URL');
      setImageUrl(url);
    } catch (error) {
      toast({ title: 'Image upload failed', description: errorText(error), variant: 'destructive' });
    }
  }

  async function save() {
    const trimmed = name.trim();
    if (!trimmed) return toast({ title: 'Give the item a name first', variant: 'destructive' });
    setSaving(true);
    try {
      const wanted = new Map<string, { variant: string; currency: string; amount: number }>();
      const keep = (variant: string, currency: string, amount: string) => {
        const code = currency.trim().toUpperCase();
        const value = Number(amount);
        if (!code || amount.trim() === '' || !Number.isFinite(value)) return;
        const key = `${variant}\u0000${code}`;
        if (!wanted.has(key)) wanted.set(key, { variant, currency: code, amount: value });
      };
      rows.forEach((row) => keep('', row.currency, row.amount));
      if (perVariant) {
        for (const variant of variants) for (const row of rows) keep(variant, row.currency, cells[`${variant}\u0000${row.currency}`] ?? '');
      }
      const record = { name: trimmed, variants, image_url: imageUrl ?? null, artist_id: artistId ?? item?.artist_id ?? null };
      const itemId = item?.id ?? newId();
      if (item) await entities.MerchItem.update(item.id, record);
      else await entities.MerchItem.create({ id: itemId, tour_id: tourId, ...record });

      const existing = new Map(mine.map((p) => [`${p.variant ?? ''}\u0000${p.currency}`, p]));
      for (const [key, price] of existing) if (!wanted.has(key)) await entities.MerchPrice.delete(price.id);
      for (const [key, price] of wanted) {
        const found = existing.get(key);
        if (found) await entities.MerchPrice.update(found.id, price);
        else await entities.MerchPrice.create({ id: newId(), item_id: itemId, ...price });
      }

      const keys = variants.length > 0 ? variants : [''];
      const rowsOfItem = stock.filter((s) => s.item_id === itemId);
      for (const row of rowsOfItem) if (!keys.includes(row.variant ?? '')) await entities.MerchStock.delete(row.id);
      for (const key of keys) {
        const typed = (starts[key] ?? '').trim();
        if (typed === '' || !Number.isFinite(Number(typed))) continue;
        const q = Math.trunc(Number(typed));
        const row = rowsOfItem.find((s) => (s.variant ?? '') === key);
        if (row) {
          const s = row.starting_quantity ?? 0;
          const changes: Record<string, unknown> = { variant: key, starting_quantity: q };
          if (q !== s) changes.quantity_on_hand = onHandAfterStartChange(q, s, row.quantity_on_hand ?? 0);
          await entities.MerchStock.update(row.id, changes);
        } else {
          await entities.MerchStock.create({ id: newId(), tour_id: tourId, item_id: itemId, variant: key, starting_quantity: q, quantity_on_hand: q });
        }
      }
      onSaved();
      toast({ title: item ? 'Item updated' : 'Item added' });
      onClose();
    } catch (error) {
      toast({ title: 'Could not save item', description: errorText(error), variant: 'destructive' });
    } finally {
      setSaving(false);
    }
  }

  const usedCurrencies = rows.map((r) => r.currency);
  const stockKeys = variants.length > 0 ? variants : [''];
  return (
    <MerchDialog title={item ? 'Edit merch item' : 'Add merch item'} onClose={onClose} wide>
      <div className="grid gap-4">
        <div className="flex items-center gap-3">
          <label className="flex h-20 w-20 cursor-pointer items-center justify-center overflow-hidden rounded-lg border border-dashed border-border bg-surface-raised text-xs text-muted-foreground">
            {imageUrl ? <StoredImage src={imageUrl} alt="Item photo" className="h-full w-full object-cover" /> : 'Photo'}
            <input type="file" accept="image/*" className="hidden" aria-label="Item photo" onChange={(e) => void pickPhoto(e.target.files?.[0])} />
          </label>
          {imageUrl ? (
            <Button variant="ghost" size="sm" onClick={() => setImageUrl(null)} aria-label="Remove photo">
              ×
            </Button>
          ) : null}
          <p className="text-xs text-muted-foreground">A photo helps your merch seller find the right item quickly on busy nights.</p>
        </div>
        <Field label="Item name">
          <Input value={name} onChange={(e) => setName(e.target.value)} placeholder="e.g. Tour tee — Black" />
        </Field>
        <Field label="Variants" hint="Sizes, colours or editions. Press Enter or comma to add. Leave empty for a single-variant item.">
          <div className="flex flex-wrap items-center gap-1 rounded-md border border-border p-1">
            {variants.map((variant, index) => (
              <span key={variant} className="flex items-center gap-1 rounded-full bg-surface-raised px-2 py-0.5 text-xs">
                <button type="button" aria-label="Move left" disabled={index === 0} onClick={() => move(index, -1)}>
                  ‹
                </button>
                {variant}
                <button type="button" aria-label="Move right" disabled={index === variants.length - 1} onClick={() => move(index, 1)}>
                  ›
                </button>
                <button type="button" aria-label={`Remove ${variant}`} onClick={() => setVariants(variants.filter((v) => v !== variant))}>
                  ×
                </button>
              </span>
            ))}
            <input
              aria-label="Add variant"
              className="min-w-24 flex-1 bg-transparent px-1 text-sm outline-none"
              value={variantText}
              onChange={(e) => setVariantText(e.target.value.replace(',', ''))}
              onKeyDown={onVariantKey}
            />
          </div>
        </Field>
        <div className="grid gap-2">
          <span className="text-sm font-medium">{perVariant ? 'Default price' : 'Price per currency'}</span>
          <span className="text-xs text-muted-foreground">
            {perVariant ? 'Applies to any variant without an override below.' : 'One row per currency. No auto-FX between them.'}
          </span>
          {rows.map((row, index) => (
            <div key={index} className="flex gap-2">
              <select
                aria-label="Currency"
                className={selectClass}
                value={row.currency}
                onChange={(e) => setRows(rows.map((r, i) => (i === index ? { ...r, currency: e.target.value } : r)))}
              >
                {MERCH_CURRENCIES.map((code) => (
                  <option key={code}>{code}</option>
                ))}
              </select>
              <Input
                aria-label={`Price ${row.currency}`}
                type="number"
                min={0}
                step={0.01}
                value={row.amount}
                onChange={(e) => setRows(rows.map((r, i) => (i === index ? { ...r, amount: e.target.value } : r)))}
              />
              <Button variant="ghost" size="sm" title="Remove this currency" disabled={rows.length === 1} onClick={() => setRows(rows.filter((_, i) => i !== index))}>
                ×
              </Button>
            </div>
          ))}
          <Button
            variant="outline"
            size="sm"
            className="justify-self-start"
            onClick={() => setRows([...rows, { currency: MERCH_CURRENCIES.find((c) => !usedCurrencies.includes(c)) ?? '', amount: '' }])}
          >
            + Currency
          </Button>
          {variants.length > 0 ? (
            <label className="flex items-center gap-2 text-sm">
              <input type="checkbox" checked={perVariant} onChange={(e) => setPerVariant(e.target.checked)} />
              Different price per variant <span className="text-xs text-muted-foreground">(leave a cell blank to use the default above)</span>
            </label>
          ) : null}
          {perVariant ? (
            <div className="grid gap-1">
              <span className="text-sm font-medium">Per-variant overrides</span>
              {variants.map((variant) => (
                <div key={variant} className="flex items-center gap-2">
                  <span className="w-20 text-sm">{variant}</span>
                  {rows.map((row) => (
                    <Input
                      key={row.currency}
                      aria-label={`${variant} ${row.currency}`}
                      type="number"
                      step={0.01}
                      value={cells[`${variant}\u0000${row.currency}`] ?? ''}
                      onChange={(e) => setCells({ ...cells, [`${variant}\u0000${row.currency}`]: e.target.value })}
                    />
                  ))}
                </div>
              ))}
            </div>
          ) : null}
        </div>
        <div className="grid gap-2">
          <span className="text-sm font-medium">Starting stock</span>
          <span className="text-xs text-muted-foreground">
            How many of each {variants.length > 0 ? 'variant' : 'this item'} you&apos;re starting the tour with. Leave blank if you don&apos;t want to
            track it yet.
          </span>
          <div className="flex flex-wrap gap-2">
            {stockKeys.map((key) => (
              <label key={key} className="grid gap-1 text-xs">
                {key || 'Stock'}
                <Input
                  aria-label={`Starting stock ${key || 'item'}`}
                  className="w-24"
                  type="number"
                  step={1}
                  value={starts[key] ?? ''}
                  onChange={(e) => setStarts({ ...starts, [key]: e.target.value })}
                />
              </label>
            ))}
          </div>
        </div>
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void save()} disabled={saving}>
            {saving ? ' Saving…' : item ? 'Save changes' : 'Add item'}
          </Button>
        </div>
      </div>
    </MerchDialog>
  );
}
