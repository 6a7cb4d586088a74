import { StoredImage } from '../../app/layout/StoredImage';
import type { MerchItem } from '../merchData';
import { initialOf } from './merchText';

/** An item's photo, or the first letter of its name. */
export function ItemThumb({ item }: { item: MerchItem }) {
  return (
    <div className="flex h-10 w-10 shrink-0 items-center justify-center overflow-hidden rounded-md bg-surface-raised text-sm font-semibold text-muted-foreground">
      {item.image_url ? <StoredImage src={item.image_url} alt="" className="h-full w-full object-cover" /> : initialOf(item.name)}
    </div>
  );
}
