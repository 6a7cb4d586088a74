// The notes of one budget line: the thread, "Mark as actioned", and a new note that also tells the tour's
// creator by e-mail (when the tour names one).
import { useQueryClient } from '@tanstack/react-query';
import { format } from 'date-fns';
import { MessageSquare } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { siteAddress } from '../../foundation/siteAddress';
import type { LineType } from '../model/categories';
import type { BudgetNoteRecord } from '../model/records';
import { LIST_KEYS } from '../page/budgetQueries';
import { textAreaClass } from './fieldStyles';
import { budgetNoteMail } from './noteMail';
import { toast } from '../../foundation/ui/toaster';

interface Props {
  tour: TourRecord;
  lineType: LineType;
  lineId: string;
  description: string;
  notes: readonly BudgetNoteRecord[];
  writer: { name?: string | null; email?: string | null };
}

const shortDate = (value: string | null | undefined) => {
  const at = value ? new Date(value) : null;
  return at && !Number.isNaN(at.getTime()) ? format(at, 'MMM d, yyyy') : '';
};

export function BudgetNotesThread({ tour, lineType, lineId, description, notes, writer }: Props) {
  const queryClient = useQueryClient();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const own = notes.filter((n) => n.line_item_type === lineType && n.line_item_id === lineId);
  const unactioned = own.some((n) => !n.actioned);
  const refresh = () => queryClient.invalidateQueries({ queryKey: [LIST_KEYS.BudgetNote, tour.id] });

  const add = async () => {
    const note = text.trim();
    if (!note) return;
    const author = writer.name || writer.email || 'Unknown';
    try {
      await appClient.entities.BudgetNote.create({
        tour_id: tour.id,
        line_item_type: lineType,
        line_item_id: lineId,
        note,
        author_name: author,
        actioned: false,
        created_date: new Date().toISOString(),
      });
    } catch {
      toast.error('Failed to add note');
      return;
    }
    setText('');
    setOpen(false);
    await refresh();
    const mail = budgetNoteMail({
      recipient: tour.created_by as string | null | undefined,
      writer: writer.name || writer.email || 'Someone',
      tourName: tour.name ?? '',
      tourId: tour.id,
      lineDescription: description || lineType,
      note,
      siteAddress: siteAddress(),
    });
    if (mail) {
      appClient.integrations.Core.SendEmail(mail).catch((error: unknown) => console.warn('Failed to send notification:', error));
    }
  };

  const markActioned = async (id: string) => {
    await appClient.entities.BudgetNote.update(id, { actioned: true });
    await refresh();
  };

  return (
    <>
      <Button type="button" size="icon" variant="ghost" title="Notes" aria-label="Notes" onClick={() => setOpen(true)}>
        <MessageSquare className={'h-4 w-4 ' + (unactioned ? 'text-amber-500' : '')} />
        {own.length > 0 ? <span className="text-xs">{own.length}</span> : null}
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Add Note</DialogTitle>
          </DialogHeader>
          <p className="text-sm text-muted-foreground">Budget Line: {description}</p>
          {own.length > 0 ? (
            <div className="space-y-2">
              <p className="text-sm font-medium">Previous Notes:</p>
              {own.map((n) => (
                <div key={n.id} className={'rounded-md border p-2 text-sm ' + (n.actioned ? 'border-border' : 'border-amber-500/60 bg-amber-500/10')}>
                  <div className="flex justify-between text-xs text-muted-foreground">
                    <span>{n.author_name}</span>
                    <span>{shortDate(n.created_date ?? n.created_at)}</span>
                  </div>
                  <p>{n.note}</p>
                  {!n.actioned ? (
                    <Button type="button" size="sm" variant="outline" className="mt-1" onClick={() => void markActioned(n.id)}>
                      Mark as actioned
                    </Button>
                  ) : null}
                </div>
              ))}
            </div>
          ) : null}
          <textarea className={textAreaClass} placeholder="Add your note here..." required value={text} onChange={(e) => setText(e.target.value)} />
          <DialogFooter>
            <Button type="button" variant="outline" onClick={() => setOpen(false)}>
              Cancel
            </Button>
            <Button type="button" disabled={!text.trim()} onClick={() => void add()}>
              Add Note
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}
