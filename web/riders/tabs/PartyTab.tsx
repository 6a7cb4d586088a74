// The touring party: name, role and the pack's own columns, each cell saved when it loses focus.
import { Plus, Trash2, X } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent } from '../../foundation/ui/card';
import { appClient } from '../../app/wiring/appClient';
import type { RiderPackRecord, RiderPartyMemberRecord } from '../../store/entityMap';
import { addPartyColumn, withPartyCell, withoutPartyColumn } from '../partyColumns';
import { AskDialog, BlurField, TabHeading } from '../riderParts';
import { useRefresh, useRiderPartyMembers } from '../riderQueries';
import { toast } from '../../foundation/ui/toaster';

export function PartyTab({ pack, canEdit }: { pack: RiderPackRecord; canEdit: boolean }) {
  const members = useRiderPartyMembers(pack.id);
  const refresh = useRefresh();
  const confirm = useConfirm();
  const [asking, setAsking] = useState(false);
  const columns = Array.isArray(pack.party_custom_columns) ? (pack.party_custom_columns as string[]) : [];
  const rows = members.data ?? [];
  const reload = () => refresh('riderPartyMembers');

  const addRow = async () => {
    try {
      const last = rows.length ? Number(rows[rows.length - 1].sort_order) || 0 : 0;
      await appClient.entities.RiderPartyMember.create({ rider_pack_id: pack.id, name: '', role: '', custom_fields: {}, sort_order: last + 1 });
      await reload();
    } catch {
      toast.error('Add row failed');
    }
  };
  const removeColumn = async (column: string) => {
    if (!(await confirm.confirm({ title: 'Remove column "' + column + '"?', message: 'The column and any values in it will be removed from every row. Cannot be undone.', destructive: true }))) return;
    await appClient.entities.RiderPack.update(pack.id, { party_custom_columns: columns.filter((c) => c !== column) });
    for (const member of rows) {
      const fields = withoutPartyColumn(member.custom_fields, column);
      if (fields) await appClient.entities.RiderPartyMember.update(member.id, { custom_fields: fields });
    }
    await refresh('riderPacks', 'riderPartyMembers');
  };
  const removeRow = async (member: RiderPartyMemberRecord) => {
    const who = member.name || member.role || 'this row';
    if (!(await confirm.confirm({ title: 'Delete ' + who + '?', message: 'The row and all its data will be removed from the party.', destructive: true }))) return;
    await appClient.entities.RiderPartyMember.delete(member.id);
    await reload();
  };
  const saveCell = async (member: RiderPartyMemberRecord, column: string, value: string, builtIn: boolean) => {
    const changes = builtIn ? { [column]: value } : { custom_fields: withPartyCell(member.custom_fields, column, value) };
    await appClient.entities.RiderPartyMember.update(member.id, changes);
    await reload();
  };

  return (
    <Card>
      <CardContent className="flex flex-col gap-4 pt-6">
        <TabHeading
          title="Touring Party"
          subtitle="Everyone travelling with the tour. Renders on page 1 of the exported PDF."
          actions={
            canEdit && (
              <Button variant="secondary" size="sm" onClick={() => setAsking(true)}>
                <Plus className="h-4 w-4" /> Add column
              </Button>
            )
          }
        />
        <div className="overflow-x-auto">
          <table className="w-full text-sm">
            <thead>
              <tr className="border-b border-border text-left">
                <th className="p-2">Name</th>
                <th className="p-2">Role</th>
                {columns.map((column) => (
                  <th key={column} className="p-2">
                    <span className="inline-flex items-center gap-1">
                      {column}
                      {canEdit && (
                        <button type="button" aria-label={'Remove column ' + column} onClick={() => void removeColumn(column)}>
                          <X className="h-3 w-3" />
                        </button>
                      )}
                    </span>
                  </th>
                ))}
                {canEdit && <th className="w-10" />}
              </tr>
            </thead>
            <tbody>
              {rows.map((member) => (
                <tr key={member.id} className="border-b border-border">
                  <td className="p-1">
                    <BlurField aria-label="Name" placeholder="Full name" value={member.name} disabled={!canEdit} onSave={(v) => saveCell(member, 'name', v, true)} />
                  </td>
                  <td className="p-1">
                    <BlurField aria-label="Role" placeholder="e.g. FOH, TM, Guitar" value={member.role} disabled={!canEdit} onSave={(v) => saveCell(member, 'role', v, true)} />
                  </td>
                  {columns.map((column) => (
                    <td key={column} className="p-1">
                      <BlurField
                        aria-label={column}
                        value={(member.custom_fields as Record<string, string> | null)?.[column] ?? ''}
                        disabled={!canEdit}
                        onSave={(v) => saveCell(member, column, v, false)}
                      />
                    </td>
                  ))}
                  {canEdit && (
                    <td className="p-1">
                      <Button variant="ghost" size="icon" aria-label="Delete row" onClick={() => void removeRow(member)}>
                        <Trash2 className="h-4 w-4" />
                      </Button>
                    </td>
                  )}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        {rows.length === 0 && (
          <p className="text-sm text-muted-foreground">
            No party members yet. {canEdit && 'Click "+ Add row" to add the first person.'}
          </p>
        )}
        {canEdit && (
          <div className="flex items-center justify-between">
            <Button variant="secondary" size="sm" onClick={() => void addRow()}>
              <Plus className="h-4 w-4" /> Add row
            </Button>
            <p className="text-xs text-muted-foreground">Cells autosave when you tab / click away.</p>
          </div>
        )}
        <AskDialog
          open={asking}
          title="Add column"
          label="Column name"
          placeholder="Column name"
          maxLength={30}
          submitText="Add column"
          onClose={() => setAsking(false)}
          onSubmit={async (typed) => {
            const answer = addPartyColumn(columns, typed);
            if (!answer) return;
            if ('error' in answer) return answer.error;
            await appClient.entities.RiderPack.update(pack.id, { party_custom_columns: answer.columns });
            await refresh('riderPacks');
          }}
        />
      </CardContent>
    </Card>
  );
}
