// "Select Data to Import": the findings by group with tri-state group boxes, single items that can be left
// out (struck through), the venue information and the hotel.
import { ChevronDown, ChevronRight } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import type { Extraction, ExtractedContact, ExtractedNote, ExtractedScheduleItem } from './extraction';
import { REVIEW_GROUPS, groupCaption, groupTick, initialChoices, toggleGroup, toggleItem, type ReviewChoices, type ReviewGroup } from './reviewState';
import { TickBox } from './TickBox';

const NOTE_PREVIEW_CHARS = 80;

function scheduleLine(item: ExtractedScheduleItem): ReactNode {
  const time = item.start_time ? String(item.start_time) + (item.end_time ? '–' + String(item.end_time) : '') : '';
  return (
    <>
      {time} · <strong>{item.title || '(no title)'}</strong>
      {item.description ? ' — ' + String(item.description) : ''}
    </>
  );
}

function contactLine(contact: ExtractedContact): ReactNode {
  return (
    <>
      <strong>{contact.name || '(no name)'}</strong>
      {contact.role ? ' — ' + String(contact.role) : ''}
      {contact.phone ? ' · ' + String(contact.phone) : ''}
    </>
  );
}

function noteLine(note: ExtractedNote): ReactNode {
  const content = String(note.content ?? '');
  return (
    <>
      <span className="mr-1 text-[0.7rem] uppercase tracking-wide text-muted-foreground">{String(note.section ?? 'general').replace(/_/g, ' ')}</span>
      {content.length > NOTE_PREVIEW_CHARS ? content.slice(0, NOTE_PREVIEW_CHARS) + '…' : content}
    </>
  );
}

const LINES: Record<ReviewGroup, (item: never) => ReactNode> = { schedule_items: scheduleLine, contacts: contactLine, notes: noteLine };

export interface ImportReviewDialogProps {
  extraction: Extraction;
  importing: boolean;
  onCancel: () => void;
  onImport: (choices: ReviewChoices) => void;
}

export function ImportReviewDialog({ extraction, importing, onCancel, onImport }: ImportReviewDialogProps) {
  const [choices, setChoices] = useState<ReviewChoices>(initialChoices);
  const [expanded, setExpanded] = useState<ReadonlySet<ReviewGroup>>(new Set());
  const flip = (group: ReviewGroup) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (next.has(group)) next.delete(group);
      else next.add(group);
      return next;
    });
  return (
    <Dialog open onOpenChange={(open) => !open && !importing && onCancel()}>
      <DialogContent className="max-h-[85vh] overflow-y-auto" data-testid="import-review">
        <DialogHeader>
          <DialogTitle>Select Data to Import</DialogTitle>
        </DialogHeader>
        <div className="space-y-3 text-sm">
          {REVIEW_GROUPS.map(({ group }) => {
            const items = extraction[group] as unknown[];
            if (items.length === 0) return null;
            const excluded = choices.excluded[group];
            const caption = groupCaption(group, excluded, items.length);
            return (
              <div key={group} className="rounded-lg border border-border p-2" data-testid={`import-group-${group}`}>
                <div className="flex items-center gap-2">
                  <TickBox checked={groupTick(excluded, items.length)} label={caption} onChange={() => setChoices((current) => toggleGroup(current, group, items.length))} />
                  <span className="flex-1 font-medium">{caption}</span>
                  <button type="button" className="rounded p-1 text-muted-foreground hover:bg-surface-raised" aria-label={(expanded.has(group) ? 'Hide ' : 'Show ') + caption} onClick={() => flip(group)}>
                    {expanded.has(group) ? <ChevronDown className="h-4 w-4" /> : <ChevronRight className="h-4 w-4" />}
                  </button>
                </div>
                {expanded.has(group) ? (
                  <ul className="mt-2 space-y-1 pl-6">
                    {items.map((item, index) => (
                      <li key={index} className="flex items-start gap-2">
                        <TickBox checked={!excluded.has(index)} label={`Include item ${index + 1}`} onChange={() => setChoices((current) => toggleItem(current, group, index))} />
                        <span className={excluded.has(index) ? 'text-muted-foreground line-through' : ''}>{LINES[group](item as never)}</span>
                      </li>
                    ))}
                  </ul>
                ) : null}
              </div>
            );
          })}
          {extraction.venue_info ? (
            <label className="flex items-center gap-2 rounded-lg border border-border p-2">
              <TickBox checked={choices.venue} label="Venue information" onChange={() => setChoices((current) => ({ ...current, venue: !current.venue }))} />
              <span className="font-medium">Venue information</span>
            </label>
          ) : null}
          {extraction.hotel_info ? (
            <label className="flex items-center gap-2 rounded-lg border border-border p-2">
              <TickBox checked={choices.hotel} label="Hotel" onChange={() => setChoices((current) => ({ ...current, hotel: !current.hotel }))} />
              <span className="font-medium">{extraction.hotel_info.property_name ? 'Hotel: ' + String(extraction.hotel_info.property_name) : 'Accommodation'}</span>
            </label>
          ) : null}
        </div>
        <DialogFooter>
          <Button variant="secondary" disabled={importing} onClick={onCancel}>
            Cancel
          </Button>
          <Button disabled={importing} onClick={() => onImport(choices)}>
            {importing ? ' Importing…' : 'Import Selected'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
