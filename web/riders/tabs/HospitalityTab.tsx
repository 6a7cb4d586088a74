// Hospitality and catering: four rich-text fields saved when left, and the catering document.
import { ExternalLink, Upload, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent } from '../../foundation/ui/card';
import { Label } from '../../foundation/ui/label';
import { RichTextEditor, RichTextDisplay } from '../../documents/richtext';
import { appClient } from '../../app/wiring/appClient';
import type { RiderHospitalityRecord, RiderPackRecord } from '../../store/entityMap';
import { AutosaveHint, TabHeading, errorText } from '../riderParts';
import { useRefresh, useRiderHospitality } from '../riderQueries';
import { openStoredFile } from '../storedFileLinks';
import { toast } from '../../foundation/ui/toaster';

const FIELDS = [
  ['text_requirements', 'General Requirements', 'Describe general hospitality requirements...'],
  ['accommodation', 'Accommodation', 'Hotel requirements — number/standard of rooms, breakfast, parking, check-in/out, transport to venue…'],
  ['dietary_notes', 'Dietary Notes', 'Allergies, restrictions, preferences...'],
  ['buyout_policy', 'Buyout Policy', 'Buyout amount or policy if applicable...'],
] as const;

type FieldName = (typeof FIELDS)[number][0];

export function HospitalityTab({ pack, canEdit, lightMode }: { pack: RiderPackRecord; canEdit: boolean; lightMode: boolean }) {
  const hospitality = useRiderHospitality(pack.id);
  const refresh = useRefresh();
  const record = hospitality.data?.[0] ?? null;
  const [draft, setDraft] = useState<Record<FieldName, string>>({ text_requirements: '', accommodation: '', dietary_notes: '', buyout_policy: '' });
  const [saving, setSaving] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const recordId = record?.id;
  useEffect(() => {
    setDraft({
      text_requirements: record?.text_requirements ?? '',
      accommodation: record?.accommodation ?? '',
      dietary_notes: record?.dietary_notes ?? '',
      buyout_policy: record?.buyout_policy ?? '',
    });
    // Only a different record (or its first load) replaces what is being typed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [recordId, hospitality.isSuccess]);

  const saveRecord = async (changes: Partial<RiderHospitalityRecord>) => {
    setSaving(true);
    try {
      if (record) await appClient.entities.RiderHospitality.update(record.id, changes);
      else await appClient.entities.RiderHospitality.create({ ...draft, ...changes, rider_pack_id: pack.id });
      await refresh('riderHospitality');
    } catch (error) {
      console.warn('[Hospitality] save failed:', errorText(error));
    } finally {
      setSaving(false);
    }
  };
  const leave = (field: FieldName) => {
    if ((record?.[field] ?? '') !== draft[field]) void saveRecord({ ...draft });
  };
  const upload = async (file: File) => {
    try {
      const { file_url } = await appClient.integrations.Core.UploadFile({ file });
      await saveRecord({ catering_pdf_url: file_url });
    } catch (error) {
      toast.error('Upload failed: ' + errorText(error));
    }
  };

  return (
    <Card>
      <CardContent className="flex flex-col gap-5 pt-6">
        <TabHeading title="Hospitality & Catering" />
        {FIELDS.map(([field, label, placeholder]) => (
          <div key={field} className="flex flex-col gap-1">
            <Label>{label}</Label>
            {canEdit ? (
              <RichTextEditor value={draft[field]} placeholder={placeholder} lightMode={lightMode} onChange={(html) => setDraft((d) => ({ ...d, [field]: html }))} onBlur={() => leave(field)} />
            ) : draft[field] ? (
              <RichTextDisplay content={draft[field]} />
            ) : (
              <p className="text-sm text-muted-foreground">-</p>
            )}
          </div>
        ))}
        <div className="flex flex-col gap-2">
          <Label>Catering Document</Label>
          {record?.catering_pdf_url ? (
            <div className="flex items-center gap-2">
              <Button variant="secondary" size="sm" onClick={() => void openStoredFile(record.catering_pdf_url as string)}>
                <ExternalLink className="h-4 w-4" /> View Catering Document
              </Button>
              {canEdit && (
                <Button variant="ghost" size="icon" aria-label="Remove catering document" onClick={() => void saveRecord({ catering_pdf_url: '' })}>
                  <X className="h-4 w-4" />
                </Button>
              )}
            </div>
          ) : canEdit ? (
            <>
              <Button variant="secondary" size="sm" className="self-start" onClick={() => fileInput.current?.click()}>
                <Upload className="h-4 w-4" /> Upload catering document
              </Button>
              <input
                ref={fileInput}
                type="file"
                hidden
                accept=".pdf,.jpg,.jpeg,.png"
                onChange={(e) => {
                  const file = e.target.files?.[0];
                  e.target.value = '';
                  if (file) void upload(file);
                }}
              />
            </>
          ) : (
            <p className="text-sm text-muted-foreground">No document uploaded</p>
          )}
        </div>
        {canEdit && <AutosaveHint saving={saving} />}
      </CardContent>
    </Card>
  );
}
