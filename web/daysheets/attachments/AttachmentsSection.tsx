// The day's files: the directory venue's shared specification files first, then the files uploaded here that
// the user may see. Editors upload (offline through the upload queue), restrict files to chosen people,
// delete them and contribute PDFs to the venue directory.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Clock, File, FileText, Image, Share2, Trash2, Upload, Users } from 'lucide-react';
import { useRef, useState, type ChangeEvent } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { toast } from '../../foundation/ui/toaster';
import { Core } from '../../backend/integrations';
import { getSignedStorageUrl, openFile } from '../../documents/storedFiles';
import { cleanUploadName } from '../../store/files/storageUpload';
import { fileUploadQueue } from '../../store/files/fileUploadQueue';
import { isPdfAttachment, sharedDocuments, shareQuestion, type SharedDocumentEntry } from '../../venues/shareVenueSpec';
import { shareSpecWithDirectory, useCanonicalVenue } from '../../venues/venueWiring';
import type { ShowDateKey } from '../../venues/venueRecord';
import type { DaySectionProps } from '../contacts/ContactsSection';
import { selectableUsersOf } from '../formFields';
import { admitsEmail, editsDaySheets } from '../visibility/dayRecordVisibility';
import { VisibilitySelector, type VisibilityChange } from '../visibility/VisibilitySelector';
import { emailsOf, failureAlert, fileKind, isPendingAttachment, type AttachmentLike } from './attachmentRules';
import { ListReadNotice } from '../../foundation/ui/readFailed';
import { useRecordsRead } from '../../app/sync/useFirstPullPending';

type Attachment = AttachmentLike & Record<string, unknown>;

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));
const KIND_ICONS = { image: Image, pdf: FileText, other: File } as const;
const NO_CHOICE: VisibilityChange = { visibility_mode: 'everyone', visible_user_ids: [] };

export function AttachmentsSection({ services, tourId, venueId, lightMode, currentUser, allUsers, userPermission, day }: DaySectionProps & { day: ShowDateKey }) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const key = ['tourvaneAttachments', tourId, venueId];
  const files = useQuery({
    queryKey: key,
    queryFn: async () => (await services.records.TourvaneAttachment.filter({ tour_id: tourId, venue_id: venueId }, undefined, 100)) as Attachment[],
    refetchInterval: 15_000,
    staleTime: 0,
  });
  const read = useRecordsRead(files, 'tourvane_attachments');
  const venue = useCanonicalVenue(day);
  const input = useRef<HTMLInputElement>(null);
  const [uploading, setUploading] = useState(false);
  const [opening, setOpening] = useState<string | null>(null);
  const [choosing, setChoosing] = useState(false);
  const [choice, setChoice] = useState<VisibilityChange>(NO_CHOICE);
  const [selected, setSelected] = useState<string[]>([]);
  const canEdit = editsDaySheets(userPermission);
  const shown = (files.data ?? []).filter((file) => admitsEmail(file.visible_to, currentUser.email));
  const shared = venue.data ? sharedDocuments(venue.data) : [];

  const refresh = () => queryClient.invalidateQueries({ queryKey: key });

  const storeOne = async (file: File, visibleTo: string[], online: boolean) => {
    const name = cleanUploadName(file.name);
    const base = { tour_id: tourId, venue_id: venueId, file_name: name, file_type: file.type, uploaded_by: currentUser.id, visible_to: visibleTo };
    if (online) {
      const answer = await Core.UploadFile({ file: new globalThis.File([file], name, { type: file.type }) });
      await services.records.TourvaneAttachment.create({ id: crypto.randomUUID(), ...base, file_url: answer.file_url || answer.url });
      return;
    }
    const id = crypto.randomUUID();
    await fileUploadQueue.queue(new globalThis.File([file], name, { type: file.type }), 'tourvane_attachments', id, 'file_url');
    await services.records.TourvaneAttachment.create({ id, ...base, file_url: URL.createObjectURL(file), _pendingUpload: true });
  };

  const upload = async (event: ChangeEvent<HTMLInputElement>) => {
    const chosen = Array.from(event.target.files ?? []);
    const online = services.canReachNetwork();
    if (chosen.length === 0) return;
    setUploading(true);
    try {
      const visibleTo = choice.visibility_mode === 'selected_users' ? emailsOf(choice.visible_user_ids, allUsers) : [];
      let failed = 0;
      for (const file of chosen) {
        try {
          await storeOne(file, visibleTo, online);
        } catch (error) {
          failed += 1;
          console.error('[AttachmentsSection] Failed to ' + (online ? 'upload ' : 'queue ') + file.name + ':', errorText(error));
        }
      }
      if (failed > 0) toast.error(failureAlert(failed, chosen.length, !online));
    } catch (error) {
      console.error('[AttachmentsSection] Upload failed:', errorText(error));
      toast.error(online ? 'Failed to upload file' : 'Failed to queue file for upload');
    } finally {
      setUploading(false);
      if (input.current) input.current.value = '';
      setChoice(NO_CHOICE);
      setChoosing(false);
      await refresh();
    }
  };

  const open = async (file: Attachment) => {
    setOpening(file.id);
    try {
      await openFile(await getSignedStorageUrl(String(file.file_url ?? '')), file.file_name);
    } catch (error) {
      toast.error('Could not open file: ' + errorText(error));
    } finally {
      setOpening(null);
    }
  };

  const openShared = async (entry: SharedDocumentEntry) => {
    try {
      await openFile(entry.signed ? await getSignedStorageUrl(entry.url) : entry.url, entry.label);
    } catch (error) {
      toast.error('Could not open venue spec: ' + errorText(error));
    }
  };

  const remove = async (ids: string[], title: string, message: string) => {
    if (!(await confirm({ title, message, confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    for (const id of ids) await services.records.TourvaneAttachment.delete(id);
    setSelected([]);
    await refresh();
  };

  const contribute = async (file: Attachment) => {
    if (!venue.data) return;
    const question = shareQuestion(file, venue.data);
    if (!(await confirm({ title: 'Contribute to venue database', message: question, confirmText: 'Contribute', cancelText: 'Cancel' }))) return;
    toast(await shareSpecWithDirectory(queryClient, file, venue.data));
  };

  return (
    <div className="space-y-3" data-testid="attachments">
      {canEdit && (
        <div className="flex flex-wrap justify-end gap-2">
          {selected.length > 0 && (
            <Button variant="destructive" size="sm" onClick={() => void remove(selected, 'Delete Files', 'Delete ' + selected.length + ' files?')}>
              {'Delete (' + selected.length + ')'}
            </Button>
          )}
          <Button variant="secondary" size="sm" onClick={() => setChoosing(!choosing)}>
            <Users className="mr-1 h-4 w-4" aria-hidden="true" />
            Set Visibility
          </Button>
          <Button size="sm" disabled={uploading} onClick={() => input.current?.click()}>
            <Upload className="mr-1 h-4 w-4" aria-hidden="true" />
            {uploading ? 'Uploading...' : 'Upload'}
          </Button>
          <input ref={input} type="file" multiple hidden data-testid="attachment-input" onChange={(event) => void upload(event)} />
        </div>
      )}
      {canEdit && choosing && (
        <div className="space-y-2 rounded-xl border border-border p-3">
          <VisibilitySelector visibilityMode={choice.visibility_mode} visibleUserIds={choice.visible_user_ids} onChange={setChoice} selectableUsers={selectableUsersOf(allUsers)} lightMode={lightMode} />
          <div className="flex justify-end">
            <Button variant="secondary" size="sm" onClick={() => (setChoice(NO_CHOICE), setChoosing(false))}>
              Cancel
            </Button>
          </div>
        </div>
      )}
      {shared.length === 0 && shown.length === 0 ? <ListReadNotice read={read} loadingText="Loading files..." what="the files" /> : null}
      {read.state === 'ready' && shared.length === 0 && shown.length === 0 ? (
        <p className="text-sm text-muted-foreground">No files yet</p>
      ) : (
        <ul className="space-y-2">
          {shared.map((entry) => (
            <li key={entry.url} className="flex items-center gap-2 rounded-lg border border-border bg-surface-raised p-2 text-sm">
              <FileText className="h-4 w-4 shrink-0 text-primary" aria-hidden="true" />
              <button type="button" className="min-w-0 truncate text-left text-primary hover:underline" onClick={() => void openShared(entry)}>
                {entry.label}
              </button>
            </li>
          ))}
          {shown.map((file) => {
            const pending = isPendingAttachment(file);
            const Icon = KIND_ICONS[fileKind(file)];
            return (
              <li key={file.id} data-testid="attachment-row" className={cn('flex items-center gap-2 rounded-lg border border-border bg-surface-raised p-2 text-sm', pending && 'opacity-60')}>
                {canEdit && (
                  <input type="checkbox" aria-label={'Select ' + (file.file_name ?? 'file')} checked={selected.includes(file.id)} onChange={(event) => setSelected((list) => (event.target.checked ? [...list, file.id] : list.filter((id) => id !== file.id)))} />
                )}
                {pending ? <Clock className="h-4 w-4 shrink-0 text-muted-foreground" aria-hidden="true" /> : <Icon className="h-4 w-4 shrink-0 text-primary" aria-hidden="true" />}
                <button type="button" disabled={pending} className="min-w-0 flex-1 truncate text-left text-foreground hover:underline disabled:no-underline" onClick={() => void open(file)}>
                  {opening === file.id ? 'Opening...' : (file.file_name ?? 'file')}
                  {pending && <span className="ml-1 text-muted-foreground">(pending upload)</span>}
                </button>
                {canEdit && venue.data && !pending && isPdfAttachment(file) && (
                  <Button variant="ghost" size="icon" title="Contribute to Tourvane venue database" onClick={() => void contribute(file)}>
                    <Share2 className="h-4 w-4" aria-hidden="true" />
                    <span className="sr-only">Contribute to Tourvane venue database</span>
                  </Button>
                )}
                {canEdit && (
                  <Button variant="ghost" size="icon" title="Delete" onClick={() => void remove([file.id], 'Delete File', 'Delete this file?')}>
                    <Trash2 className="h-4 w-4" aria-hidden="true" />
                    <span className="sr-only">Delete</span>
                  </Button>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
