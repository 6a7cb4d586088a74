// The show date's day-sheet files, to know which received attachments are already saved there, and the
// save of one attachment into them.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useToast } from '../../app/toast/useToast';
import { appClient } from '../../app/wiring/appClient';
import type { MessageAttachment } from './threadRecords';

export function useDaySheetFiles(tourId: string, dateId: string, userId: string | undefined) {
  const queryClient = useQueryClient();
  const { toast } = useToast();
  const key = ['tourvaneAttachments', tourId, dateId];
  const files = useQuery({
    queryKey: key,
    queryFn: async () => (await appClient.entities.TourvaneAttachment.filter({ tour_id: tourId, venue_id: dateId }, undefined, 200)) as unknown as { file_url?: string }[],
  });
  const saved = new Set((files.data ?? []).map((f) => f.file_url).filter(Boolean));

  const save = async (file: MessageAttachment) => {
    try {
      await appClient.entities.TourvaneAttachment.create({
        tour_id: tourId,
        venue_id: dateId,
        file_name: file.filename || 'Attachment',
        file_url: file.url,
        uploaded_by: userId ?? null,
        visible_to: [],
      });
      queryClient.setQueryData(key, [...(files.data ?? []), { file_url: file.url }]);
      await queryClient.invalidateQueries({ queryKey: key });
      toast({ title: 'Saved to day sheet files', description: file.filename || 'Attachment' });
    } catch (error) {
      toast({ title: 'Failed to save to day sheet', description: (error instanceof Error && error.message) || 'Unknown error', variant: 'destructive' });
    }
  };
  return { isSaved: (url: string) => saved.has(url), save };
}
