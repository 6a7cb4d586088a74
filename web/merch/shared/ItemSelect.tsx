import type { MerchItem } from '../merchData';
import { selectClass } from './MerchDialog';

/** A choice of one inventory item, with a placeholder for none. */
export function ItemSelect({ items, value, placeholder, onChange }: { items: readonly MerchItem[]; value: string; placeholder: string; onChange: (itemId: string) => void }) {
  return (
    <select aria-label="Item" className={selectClass} value={value} onChange={(e) => onChange(e.target.value)}>
      <option value="">{placeholder}</option>
      {items.map((i) => (
        <option key={i.id} value={i.id}>
          {i.name}
        </option>
      ))}
    </select>
  );
}
