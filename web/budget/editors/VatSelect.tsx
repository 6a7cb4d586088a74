// The VAT treatment selector of the VAT-bearing forms.
import { Label } from '../../foundation/ui/label';
import { VAT_TREATMENTS } from '../model/vat';
import { selectClass } from './fieldStyles';

export function VatSelect({ value, onChange }: { value: string; onChange(value: string): void }) {
  return (
    <div className="space-y-1">
      <Label htmlFor="vat-treatment">VAT Treatment</Label>
      <select id="vat-treatment" className={selectClass} value={value} onChange={(e) => onChange(e.target.value)}>
        {VAT_TREATMENTS.map((t) => (
          <option key={t.value} value={t.value}>
            {t.label}
          </option>
        ))}
      </select>
    </div>
  );
}
