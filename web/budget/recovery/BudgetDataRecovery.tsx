// Administrators' page for one tour's budget ("/budget-data-recovery"): a JSON backup of every budget record
// and the repair of lines that belong to no scenario, both done by backend functions that check the role too.
import { useQuery } from '@tanstack/react-query';
import { ArrowLeft, Database, Download, Wrench } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Link, useNavigate } from 'react-router';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../foundation/ui/card';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { invokeEdgeFunction } from '../../backend/edgeFunctionInvoker';
import { runExport, saveFileBytes } from '../../documents/exports';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { useCurrentUser } from '../../tours/detail/tourData';
import { selectClass } from '../editors/fieldStyles';
import {
  BACKUP_COUNT_LABELS,
  REPAIR_COUNT_LABELS,
  backupFileName,
  backupFileText,
  mayUseRecovery,
  type BackupCounts,
  type RepairDetails,
} from './recoveryRules';
import { toast } from '../../foundation/ui/toaster';

type Running = 'backup' | 'repair' | null;

async function callFunction<T>(name: string, body: Record<string, unknown>): Promise<T> {
  const { data, error } = await invokeEdgeFunction(name, body);
  if (error) throw new Error(error.message);
  return data as T;
}

function CountList({ title, className, lines }: { title: string; className: string; lines: [string, unknown][] }) {
  return (
    <div className={`rounded-md border p-4 ${className}`} role="status">
      <p className="mb-2 font-semibold">{title}</p>
      <ul className="space-y-1 text-sm">
        {lines.map(([label, value]) => (
          <li key={label}>
            {label}
            {String(value ?? 0)}
          </li>
        ))}
      </ul>
    </div>
  );
}

export default function BudgetDataRecovery() {
  const navigate = useNavigate();
  const user = useCurrentUser();
  const allowed = mayUseRecovery(user.data);
  useEffect(() => {
    if (user.isError) void navigate(pagePath('Landing'), { replace: true });
    else if (user.data && !allowed) void navigate(pagePath('Index'), { replace: true });
  }, [user.isError, user.data, allowed, navigate]);
  const tours = useQuery({
    queryKey: ['allTours'],
    queryFn: async () => (await appClient.entities.Tour.list()) as TourRecord[],
    enabled: allowed,
  });
  if (!allowed) return <SpinnerScreen text="Loading..." />;
  return <RecoveryTools tours={tours.data ?? []} />;
}

function RecoveryTools({ tours }: { tours: TourRecord[] }) {
  const { confirm } = useConfirm();
  const [tourId, setTourId] = useState('');
  const [running, setRunning] = useState<Running>(null);
  const [backupCounts, setBackupCounts] = useState<BackupCounts | null>(null);
  const [repair, setRepair] = useState<{ repaired: number; details: RepairDetails } | null>(null);

  const runBackup = async () => {
    setRunning('backup');
    try {
      const answer = await runExport('Creating backup...', async () => {
        const read = await callFunction<{ backup: { counts?: BackupCounts }; message?: string }>('backupBudgetData', { tour_id: tourId });
        const bytes = new TextEncoder().encode(backupFileText(read.backup));
        // On the desktop the save dialog writes the file; a failed save is no backup.
        if (!(await saveFileBytes(bytes, backupFileName(tourId, new Date())))) throw new Error('The backup file could not be saved');
        return read;
      });
      setBackupCounts(answer.backup.counts ?? {});
      toast.success(answer.message ?? 'Backup created');
    } catch (error) {
      toast.error('Backup failed: ' + (error instanceof Error ? error.message : String(error)));
    } finally {
      setRunning(null);
    }
  };

  const runRepair = async () => {
    const ok = await confirm({
      title: 'Repair Legacy Items',
      message: 'This will assign all unassigned budget items to the Default Budget (scenario_id: null). Continue?',
      confirmText: 'Repair',
      cancelText: 'Cancel',
    });
    if (!ok) return;
    setRunning('repair');
    try {
      const answer = await callFunction<{ repaired: number; details: RepairDetails; message?: string }>('repairLegacyBudgetItems', {
        tour_id: tourId,
        target_scenario_id: null,
      });
      setRepair({ repaired: answer.repaired, details: answer.details ?? {} });
      toast.success(answer.message ?? 'Repair complete');
    } catch (error) {
      toast.error('Repair failed: ' + (error instanceof Error ? error.message : String(error)));
    } finally {
      setRunning(null);
    }
  };

  return (
    <section className="mx-auto flex max-w-3xl flex-col gap-6 px-4 py-8" data-testid="budget-data-recovery">
      <header className="flex flex-col gap-1">
        <Link to={pagePath('Index')} className="inline-flex items-center gap-1 text-sm text-muted-foreground hover:text-foreground">
          <ArrowLeft className="h-4 w-4" aria-hidden /> Back to Home
        </Link>
        <h1 className="text-2xl font-bold tracking-tight">Budget Data Recovery</h1>
        <p className="text-sm text-muted-foreground">Backup and repair budget data for tours</p>
      </header>
      <Card>
        <CardHeader>
          <CardTitle className="text-lg">Select Tour</CardTitle>
        </CardHeader>
        <CardContent>
          <select
            aria-label="Select Tour"
            className={selectClass}
            value={tourId}
            onChange={(event) => {
              setTourId(event.target.value);
              setBackupCounts(null);
              setRepair(null);
            }}
          >
            <option value="">Choose a tour...</option>
            {tours.map((tour) => (
              <option key={tour.id} value={tour.id}>
                {tour.name} - {tour.artist_name}
              </option>
            ))}
          </select>
        </CardContent>
      </Card>
      {tourId ? (
        <div className="grid gap-4 md:grid-cols-2">
          <Card>
            <CardHeader>
              <CardTitle className="flex items-center gap-2 text-lg">
                <Database className="h-5 w-5" aria-hidden /> Backup Budget Data
              </CardTitle>
              <CardDescription>
                Creates a JSON backup of all budget data for this tour (scenarios, salaries, accommodations, budget items, bus expenses, allocations,
                income, expenses).
              </CardDescription>
            </CardHeader>
            <CardContent className="space-y-4">
              <Button type="button" onClick={() => void runBackup()} disabled={running !== null}>
                <Download className="h-4 w-4" aria-hidden /> Download Backup
              </Button>
              {backupCounts ? (
                <CountList
                  title="Backup Created"
                  className="border-emerald-500/40 bg-emerald-500/10 text-emerald-200 light:text-emerald-800"
                  lines={BACKUP_COUNT_LABELS.map(([key, label]) => [label, backupCounts[key]])}
                />
              ) : null}
            </CardContent>
          </Card>
          <Card>
            <CardHeader>
              <CardTitle className="flex items-center gap-2 text-lg">
                <Wrench className="h-5 w-5" aria-hidden /> Repair Legacy Items
              </CardTitle>
              <CardDescription>Assigns all unassigned budget items (items with no scenario_id) to the Default Budget.</CardDescription>
            </CardHeader>
            <CardContent className="space-y-4">
              <Button type="button" variant="outline" onClick={() => void runRepair()} disabled={running !== null}>
                <Wrench className="h-4 w-4" aria-hidden /> Repair Legacy Items
              </Button>
              {repair ? (
                <CountList
                  title="Repair Complete"
                  className="border-sky-500/40 bg-sky-500/10 text-sky-200 light:text-sky-800"
                  lines={[['Total items repaired: ', repair.repaired], ...REPAIR_COUNT_LABELS.map(([key, label]) => [label, repair.details[key]] as [string, unknown])]}
                />
              ) : null}
            </CardContent>
          </Card>
        </div>
      ) : null}
    </section>
  );
}
