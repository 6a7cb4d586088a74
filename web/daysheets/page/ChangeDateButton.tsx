// The pencil beside a day's date that opens "Change show date" (editors and admins only).
import { Pencil } from 'lucide-react';
import { cn } from '../../foundation/ui/cn';

export function ChangeDateButton({ onClick, className }: { onClick(): void; className?: string }) {
  return (
    <button type="button" title="Change this show's date" aria-label="Change this show's date" className={cn('rounded', className)} onClick={onClick}>
      <Pencil className="h-3.5 w-3.5" />
    </button>
  );
}
