// The day's notes in fixed sections. Editors add, edit, approve, reject, delete and reorder (notes and, per
// user, sections); viewers and commenters submit notes that wait for an editor's approval.
import { DragDropContext, Draggable, Droppable, type DropResult } from '@hello-pangea/dnd';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Check, Clock, GripVertical, Plus, Trash2, X } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { Label } from '../../foundation/ui/label';
import { RichTextDisplay, RichTextEditor } from '../../documents/richtext';
import { EditDeleteButtons } from '../../logistics/sections/EditDeleteButtons';
import type { DaySectionProps } from '../contacts/ContactsSection';
import { SelectField, selectableUsersOf, visibilityIsComplete } from '../formFields';
import { editsDaySheets } from '../visibility/dayRecordVisibility';
import { VisibilitySelector, type VisibilityChange } from '../visibility/VisibilitySelector';
import {
  isOwnPendingNote,
  isPendingNote,
  moveSection,
  moveToSection,
  NOTE_SECTIONS,
  notesBySection,
  pendingCount,
  pendingTooltip,
  readSectionOrder,
  reorderWithinSection,
  sectionOrderKey,
  visibleNotes,
  type NoteLike,
  type NoteSection,
  type NoteWrite,
} from './noteRules';
import { ListReadNotice } from '../../foundation/ui/readFailed';
import { useRecordsRead } from '../../app/sync/useFirstPullPending';

type Note = NoteLike & { content?: string | null; visible_user_ids?: unknown };

interface NoteForm {
  section: string;
  content: string;
  visibility: VisibilityChange;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));
const sectionLabel = (value: string) => NOTE_SECTIONS.find((section) => section.value === value)?.label ?? value;
const hasText = (html: string) => html.replace(/<[^>]*>/g, '').replace(/&nbsp;/g, ' ').trim() !== '';

export function TourvaneNotes({ services, tourId, venueId, lightMode, currentUser, allUsers, userPermission }: DaySectionProps) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const key = ['tourvaneNotes', tourId, venueId];
  const orderKey = sectionOrderKey(tourId, venueId);
  const notes = useQuery({
    queryKey: key,
    queryFn: async () => (await services.records.TourvaneNote.filter({ tour_id: tourId, venue_id: venueId }, undefined, 100)) as Note[],
    refetchInterval: 15_000,
    staleTime: 5_000,
    refetchOnWindowFocus: false,
  });
  const read = useRecordsRead(notes, 'tourvane_notes');
  const [order, setOrder] = useState<NoteSection[]>(() => readSectionOrder(window.localStorage, orderKey));
  const [form, setForm] = useState<NoteForm | null>(null);
  const [editing, setEditing] = useState<Note | null>(null);
  const [selected, setSelected] = useState<string[]>([]);
  const isEditor = editsDaySheets(userPermission);
  const email = currentUser.email ?? null;
  const shown = visibleNotes(notes.data ?? [], currentUser, userPermission);
  const groups = notesBySection(shown, order);
  const pending = pendingCount(shown);

  const refresh = () => queryClient.invalidateQueries({ queryKey: key });
  const patchCache = (writes: readonly { id: string; changes: Partial<Note> }[]) =>
    queryClient.setQueryData<Note[]>(key, (list = []) => list.map((note) => ({ ...note, ...(writes.find((write) => write.id === note.id)?.changes ?? {}) })));

  const close = () => {
    setForm(null);
    setEditing(null);
  };

  const save = async () => {
    if (!form || !hasText(form.content)) return;
    if (isEditor && !visibilityIsComplete(form.visibility)) return;
    const visibility = isEditor
      ? { visibility_mode: form.visibility.visibility_mode, visible_user_ids: form.visibility.visibility_mode === 'everyone' ? [] : form.visibility.visible_user_ids }
      : { visibility_mode: 'everyone', visible_user_ids: [] };
    const record = { tour_id: tourId, venue_id: venueId, tour_date_id: venueId, section: form.section, content: form.content, ...visibility };
    if (editing) {
      try {
        await services.records.TourvaneNote.update(editing.id, record);
      } catch (error) {
        console.error('[TourvaneNotes] Failed to update note:', errorText(error));
      }
    } else {
      const status = isEditor ? { status: 'approved' } : { status: 'pending', submitted_by: email };
      try {
        const created = (await services.records.TourvaneNote.create({ id: crypto.randomUUID(), ...record, ...status })) as Note;
        queryClient.setQueryData<Note[]>(key, (list = []) => [...list.filter((note) => note.id !== created.id), created]);
      } catch (error) {
        console.error('[TourvaneNotes] Failed to create note:', errorText(error));
      }
    }
    await refresh();
    close();
  };

  const approve = async (note: Note) => {
    patchCache([{ id: note.id, changes: { status: 'approved' } }]);
    await services.records.TourvaneNote.update(note.id, { status: 'approved' });
    await refresh();
  };

  const askAndDelete = async (note: Note, title: string, message: string, confirmText: string) => {
    if (!(await confirm({ title, message, confirmText, cancelText: 'Cancel', destructive: true }))) return;
    await services.records.TourvaneNote.delete(note.id);
    await refresh();
  };

  const deleteSelected = async () => {
    const count = selected.length;
    if (!(await confirm({ title: 'Delete Notes', message: 'Delete ' + count + ' selected notes?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    for (const id of selected) await services.records.TourvaneNote.delete(id);
    setSelected([]);
    await refresh();
  };

  const writeAll = async (writes: NoteWrite[]) => {
    if (writes.length === 0) return;
    patchCache(writes);
    for (const write of writes) {
      try {
        await services.records.TourvaneNote.update(write.id, write.changes);
      } catch (error) {
        console.error('[TourvaneNotes] Failed to update note:', errorText(error));
      }
    }
    await refresh();
  };

  const onDragEnd = (result: DropResult) => {
    const { source, destination, draggableId, type } = result;
    if (!destination) return;
    if (type === 'SECTION') {
      const target = groups[destination.index]?.section;
      if (!target) return;
      const next = moveSection(order, draggableId as NoteSection, target);
      setOrder(next);
      window.localStorage.setItem(orderKey, JSON.stringify(next));
      return;
    }
    const moved = shown.find((note) => note.id === draggableId);
    if (!moved || isPendingNote(moved)) return;
    const targetNotes = groups.find((group) => group.section === destination.droppableId)?.notes ?? [];
    if (source.droppableId === destination.droppableId) {
      const target = targetNotes[destination.index];
      if (!target || isPendingNote(target)) return;
      void writeAll(reorderWithinSection(targetNotes, moved.id, target.id));
      return;
    }
    const before = targetNotes[destination.index];
    if (before && isPendingNote(before)) return;
    void writeAll(moveToSection(moved, targetNotes, destination.droppableId, before?.id ?? null));
  };

  const noteCard = (note: Note, index: number) => {
    const pendingNote = isPendingNote(note);
    const mine = isOwnPendingNote(note, email);
    return (
      <Draggable key={note.id} draggableId={note.id} index={index} isDragDisabled={!isEditor || pendingNote}>
        {(drag) => (
          <li ref={drag.innerRef} {...drag.draggableProps} data-testid="note-card" className={cn('rounded-lg border bg-surface-raised', pendingNote ? 'border-amber-500/60' : 'border-border')}>
            {pendingNote && (
              <div className="flex items-center gap-1 rounded-t-lg bg-amber-500/15 px-3 py-1 text-xs font-medium text-amber-300 light:text-amber-700">
                <Clock className="h-3.5 w-3.5" aria-hidden="true" />
                {mine && !isEditor ? 'Waiting for approval' : 'Pending — submitted by ' + (note.submitted_by || 'unknown')}
              </div>
            )}
            <div className="flex items-start gap-2 p-3">
              {isEditor && (
                <input type="checkbox" aria-label="Select note" className="mt-1" checked={selected.includes(note.id)} onChange={(event) => setSelected((list) => (event.target.checked ? [...list, note.id] : list.filter((id) => id !== note.id)))} />
              )}
              {isEditor && !pendingNote && (
                <span {...drag.dragHandleProps} className="mt-0.5 cursor-grab text-muted-foreground" aria-label="Drag note">
                  <GripVertical className="h-4 w-4" aria-hidden="true" />
                </span>
              )}
              <div className="min-w-0 flex-1 text-sm text-foreground">
                <RichTextDisplay content={note.content ?? ''} />
              </div>
              <div className="flex shrink-0 items-center">
                {isEditor && pendingNote && (
                  <>
                    <Button variant="ghost" size="sm" onClick={() => void approve(note)}>
                      <Check className="mr-1 h-4 w-4" aria-hidden="true" />
                      Approve
                    </Button>
                    <Button variant="ghost" size="sm" onClick={() => void askAndDelete(note, 'Reject Note', 'Reject this submission? The note will be removed.', 'Reject')}>
                      <X className="mr-1 h-4 w-4" aria-hidden="true" />
                      Reject
                    </Button>
                  </>
                )}
                {!isEditor && mine && (
                  <Button variant="ghost" size="sm" onClick={() => void askAndDelete(note, 'Withdraw Note', "Withdraw this submission before it's approved?", 'Withdraw')}>
                    Withdraw
                  </Button>
                )}
                {isEditor && (
                  <EditDeleteButtons
                    onEdit={() => {
                      setEditing(note);
                      setForm({
                        section: note.section || 'general',
                        content: note.content ?? '',
                        visibility: {
                          visibility_mode: note.visibility_mode === 'selected_users' ? 'selected_users' : 'everyone',
                          visible_user_ids: Array.isArray(note.visible_user_ids) ? note.visible_user_ids.map(String) : [],
                        },
                      });
                    }}
                    onDelete={() => void askAndDelete(note, 'Delete Note', 'Delete this note?', 'Delete')}
                  />
                )}
              </div>
            </div>
          </li>
        )}
      </Draggable>
    );
  };

  return (
    <div className="space-y-3" data-testid="notes">
      <div className="flex flex-wrap items-center justify-end gap-2">
        {isEditor && pending > 0 && (
          <span title={pendingTooltip(pending)} className="mr-auto rounded-full bg-amber-500/15 px-2 py-0.5 text-xs font-medium text-amber-300 light:text-amber-700">
            {pending + ' pending'}
          </span>
        )}
        {isEditor && shown.length > 0 && (
          <Button variant="ghost" size="sm" onClick={() => setSelected(selected.length === shown.length ? [] : shown.map((note) => note.id))}>
            {selected.length === shown.length ? 'Clear selection' : 'Select all'}
          </Button>
        )}
        {isEditor && selected.length > 0 && (
          <Button variant="destructive" size="sm" onClick={() => void deleteSelected()}>
            <Trash2 className="mr-1 h-4 w-4" aria-hidden="true" />
            {'Delete (' + selected.length + ')'}
          </Button>
        )}
        {!form && userPermission && (
          <Button size="sm" onClick={() => setForm({ section: 'general', content: '', visibility: { visibility_mode: 'everyone', visible_user_ids: [] } })}>
            <Plus className="mr-1 h-4 w-4" aria-hidden="true" />
            {isEditor ? 'Add Note' : 'Submit Note'}
          </Button>
        )}
      </div>
      {form && (
        <div data-testid="note-form" className="space-y-3 rounded-xl border border-border p-3">
          <SelectField id="note-section" label="Section" value={form.section} options={NOTE_SECTIONS} onChange={(section) => setForm({ ...form, section })} />
          <div className="space-y-1">
            <Label>Note Content *</Label>
            <RichTextEditor value={form.content} onChange={(content) => setForm({ ...form, content })} placeholder="Enter your notes here..." lightMode={lightMode} />
          </div>
          {isEditor ? (
            <VisibilitySelector visibilityMode={form.visibility.visibility_mode} visibleUserIds={form.visibility.visible_user_ids} onChange={(visibility) => setForm({ ...form, visibility })} selectableUsers={selectableUsersOf(allUsers)} lightMode={lightMode} />
          ) : (
            <p className="text-sm text-muted-foreground">This note will be sent to the tour admins for approval before everyone can see it.</p>
          )}
          <div className="flex justify-end gap-2">
            <Button variant="secondary" size="sm" onClick={close}>
              Cancel
            </Button>
            <Button size="sm" disabled={!hasText(form.content)} onClick={() => void save()}>
              {editing ? 'Update Note' : isEditor ? 'Add Note' : 'Submit for Approval'}
            </Button>
          </div>
        </div>
      )}
      {groups.length === 0 ? <ListReadNotice read={read} loadingText="Loading notes..." what="the notes" /> : null}
      {read.state === 'ready' && groups.length === 0 && !form ? (
        <p className="text-sm text-muted-foreground">No notes yet</p>
      ) : (
        <DragDropContext onDragEnd={onDragEnd}>
          <Droppable droppableId="note-sections" type="SECTION">
            {(sections) => (
              <div ref={sections.innerRef} {...sections.droppableProps} className="space-y-3">
                {groups.map((group, index) => (
                  <Draggable key={group.section} draggableId={group.section} index={index} isDragDisabled={!isEditor}>
                    {(drag) => (
                      <div ref={drag.innerRef} {...drag.draggableProps} data-testid="note-section">
                        <h3 {...drag.dragHandleProps} className="mb-1 text-sm font-semibold text-foreground">
                          {sectionLabel(group.section)}
                        </h3>
                        <Droppable droppableId={group.section} type="NOTE">
                          {(drop) => (
                            <ul ref={drop.innerRef} {...drop.droppableProps} className="min-h-2 space-y-2">
                              {group.notes.map(noteCard)}
                              {drop.placeholder}
                            </ul>
                          )}
                        </Droppable>
                      </div>
                    )}
                  </Draggable>
                ))}
                {sections.placeholder}
              </div>
            )}
          </Droppable>
        </DragDropContext>
      )}
    </div>
  );
}
