// The edit and delete icon buttons beside a day-sheet card.
import { Pencil, Trash2 } from 'lucide-react';
import { Button } from '../../foundation/ui/button';

export function EditDeleteButtons({ onEdit, onDelete }: { onEdit: () => void; onDelete: () => void }) {
  return (
    <>
      <Button variant="ghost" size="icon" title="Edit" onClick={onEdit}>
        <Pencil className="h-4 w-4" aria-hidden="true" />
        <span className="sr-only">Edit</span>
      </Button>
      <Button variant="ghost" size="icon" title="Delete" onClick={onDelete}>
        <Trash2 className="h-4 w-4" aria-hidden="true" />
        <span className="sr-only">Delete</span>
      </Button>
    </>
  );
}
