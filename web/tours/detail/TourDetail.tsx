// The budgeting module's page of one tour: its header with the money figures, the budget summary, venues and
// route, travel plans, income and expenses, with the expense and income forms above the tabs.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { ArrowLeft } from 'lucide-react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { loadHeldModuleGrants } from '../../backend/permissions/heldModules';
import { COUNTRIES } from '../../app/countries';
import { formatDateSafe } from '../../foundation/dateUtils';
import { pagePath } from '../../app/navigation/pagePath';
import { chosenScenarioKey } from '../../budget/page/defaultScenario';
import { Button } from '../../foundation/ui/button';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '../../foundation/ui/select';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { isPrivilegedUser } from '../../backend/permissions';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { statusChipClass } from '../dashboard/dashboardTiles';
import { tourDetailAccess } from './detailAccess';
import { MoveToBinButton } from './MoveToBinButton';
import { TourRouteMap } from './TourRouteMap';
import { TourVenuesEditor } from './TourVenuesEditor';
import { TravelPlansPanel } from './TravelPlansPanel';
import { useCurrentUser } from './tourData';
import { BudgetReportExcel } from '../../budget/reports/BudgetReportExcel';
import { BudgetSummary } from '../finance/BudgetSummary';
import { ExportBudgetReportButton } from '../finance/ExportBudgetReportButton';
import { FinanceTiles } from '../finance/FinanceTiles';
import { ReceiptsDialog } from '../finance/ReceiptsDialog';
import { TourExpenseList } from '../finance/TourExpenseList';
import { useFinanceForms } from '../finance/useFinanceForms';
import { useTourFinance } from '../finance/useTourFinance';
import { IncomeList } from '../../scenarios/IncomeList';

const STATUSES = [
  { value: 'offer', label: 'Offer' },
  { value: 'planning', label: 'Planning' },
  { value: 'active', label: 'Active' },
  { value: 'completed', label: 'Completed' },
];
const NO_COUNTRY = '__none__';

/** The budget page of the tour, on the scenario last chosen there when there is one. */
function budgetLink(tourId: string): string {
  const scenario = localStorage.getItem(chosenScenarioKey(tourId));
  const query = new URLSearchParams({ id: tourId, ...(scenario ? { scenario } : {}) });
  return `${pagePath('TourBudget')}?${query.toString()}`;
}

function shortRange(tour: TourRecord): string {
  const start = formatDateSafe(tour.start_date, 'MMM d', '');
  const end = formatDateSafe(tour.end_date, 'MMM d, yyyy', '');
  return start && end ? `${start} - ${end}` : start || end;
}

export default function TourDetail() {
  const [params] = useSearchParams();
  const tourId = params.get('id') ?? '';
  const user = useCurrentUser();
  const tour = useQuery({
    queryKey: ['tour', tourId],
    queryFn: async () => ((await appClient.entities.Tour.list()) as TourRecord[]).find((row) => row.id === tourId) ?? null,
    enabled: Boolean(tourId),
  });
  const isProfileAdmin = user.data?.role === 'admin';
  const grants = useQuery({
    queryKey: ['tourDetailPermissions', user.data?.email],
    queryFn: async () => [
      ...(await appClient.entities.ArtistUserPermission.filter({ user_email: user.data?.email ?? '' })),
      ...(await loadHeldModuleGrants(appClient.entities as never, user.data ?? {})),
    ],
    enabled: Boolean(user.data?.email) && !isProfileAdmin,
  });

  if (!tourId || !user.data || tour.isPending || (!isProfileAdmin && grants.isPending && Boolean(user.data.email))) {
    return <SpinnerScreen text="Loading tour..." />;
  }
  if (!tour.data) return <Refusal title="Tour not found" />;
  const access = tourDetailAccess(
    { email: user.data.email, role: user.data.role, privileged: isPrivilegedUser(user.data), grants: grants.data ?? [] },
    tour.data,
  );
  if (!access.canOpen) return <Refusal title="Access denied" />;
  return <DetailPage tour={tour.data} canEdit={access.canEdit} />;
}

function Refusal({ title }: { title: string }) {
  return (
    <section className="mx-auto flex max-w-md flex-col items-center gap-4 px-4 py-24 text-center">
      <h1 className="text-xl font-semibold">{title}</h1>
      <Button asChild variant="secondary">
        <Link to={pagePath('Tours')}>Back to Tours</Link>
      </Button>
    </section>
  );
}

function DetailPage({ tour, canEdit }: { tour: TourRecord; canEdit: boolean }) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const update = async (changes: Partial<TourRecord>) => {
    await appClient.entities.Tour.update(tour.id, changes);
    await queryClient.invalidateQueries({ queryKey: ['tour', tour.id] });
  };
  const status = STATUSES.find((entry) => entry.value === tour.status);
  const [params] = useSearchParams();
  const finance = useTourFinance(tour, params.get('scenario'));
  const forms = useFinanceForms(tour.id, finance.scenarioId);
  const [receiptsOpen, setReceiptsOpen] = useState(false);
  const receiptTotal = finance.expenses.filter((expense) => expense.receipt_url).length;

  return (
    <section className="mx-auto w-full max-w-6xl px-4 py-6">
      <Button variant="ghost" size="sm" onClick={() => navigate(`${pagePath('Tours')}?artist=${encodeURIComponent(tour.artist_name ?? '')}`)}>
        <ArrowLeft className="h-4 w-4" /> Back
      </Button>
      <header className="mt-3 flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold break-words">{tour.name}</h1>
          <p className="text-sm text-muted-foreground">{tour.artist_name}</p>
          <p className="text-sm text-muted-foreground">{shortRange(tour)}</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          {canEdit ? (
            <>
              <Select value={tour.status ?? undefined} onValueChange={(value) => void update({ status: value })}>
                <SelectTrigger className="w-36" aria-label="Status">
                  <SelectValue placeholder="Status" />
                </SelectTrigger>
                <SelectContent>
                  {STATUSES.map((entry) => (
                    <SelectItem key={entry.value} value={entry.value}>
                      {entry.label}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
              <Select value={tour.home_country ?? undefined} onValueChange={(value) => void update({ home_country: value === NO_COUNTRY ? null : value })}>
                <SelectTrigger className="w-48" aria-label="Home country" title="Home country — default country for new dates and venues on this tour">
                  <SelectValue placeholder="Home country…" />
                </SelectTrigger>
                <SelectContent className="max-h-72">
                  <SelectItem value={NO_COUNTRY}>No default</SelectItem>
                  {COUNTRIES.map((country) => (
                    <SelectItem key={country.code} value={country.code}>
                      {country.name}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            </>
          ) : (
            <span className={'rounded-full border px-3 py-1 text-xs font-medium ' + statusChipClass(tour.status)}>{status?.label ?? tour.status}</span>
          )}
        </div>
      </header>

      <FinanceTiles figures={finance.figures} />

      <div className="mt-4 flex flex-wrap gap-2" aria-label="Budget and finance">
        <Button variant="secondary" size="sm" asChild>
          <Link to={budgetLink(tour.id)}>{canEdit ? 'Manage Budget' : 'View Budget Details'}</Link>
        </Button>
        {canEdit && (
          <>
            <Button variant="secondary" size="sm" onClick={() => forms.openIncome()}>
              Add Income
            </Button>
            <Button variant="secondary" size="sm" onClick={() => forms.openExpense()}>
              Add Expense
            </Button>
          </>
        )}
        <Button variant="secondary" size="sm" onClick={() => setReceiptsOpen(true)}>
          View Receipts ({receiptTotal})
        </Button>
        <ExportBudgetReportButton report={{ tour, inputs: finance.inputs, figures: finance.figures, expenses: finance.expenses, incomes: finance.incomes }} />
        <BudgetReportExcel tour={tour} scenarioId={finance.scenarioId} />
        {canEdit && <MoveToBinButton tour={tour} />}
      </div>

      <ReceiptsDialog expenses={finance.expenses} open={receiptsOpen} onOpenChange={setReceiptsOpen} />
      {canEdit && forms.panel}

      <Tabs defaultValue="overview" className="mt-6">
        <TabsList className="flex-wrap">
          <TabsTrigger value="overview">Overview</TabsTrigger>
          <TabsTrigger value="venues">Venues &amp; Route</TabsTrigger>
          <TabsTrigger value="travel">Travel Plans</TabsTrigger>
          <TabsTrigger value="income">Income</TabsTrigger>
          <TabsTrigger value="expenses">Expenses</TabsTrigger>
        </TabsList>
        <TabsContent value="overview" className="mt-4">
          <BudgetSummary
            tour={tour}
            inputs={finance.inputs}
            figures={finance.figures}
            scenarioId={finance.scenarioId}
            notes={(finance.scenario ? finance.scenario.notes : tour.budget_notes) as string | null}
            onScenarioChange={finance.setScenarioId}
            canEdit={canEdit}
            onCommissionChange={(percent) => void update({ management_commission_percent: percent })}
          />
        </TabsContent>
        <TabsContent value="venues" className="mt-4 flex flex-col gap-6">
          {canEdit && <TourVenuesEditor tourId={tour.id} tour={tour} />}
          <TourRouteMap tourId={tour.id} canEdit={canEdit} />
        </TabsContent>
        <TabsContent value="travel" className="mt-4">
          <TravelPlansPanel tourId={tour.id} tour={tour} canEdit={canEdit} />
        </TabsContent>
        <TabsContent value="income" className="mt-4">
          <IncomeList
            incomes={finance.incomes}
            onEdit={canEdit ? forms.openIncome : null}
            onDelete={canEdit ? forms.deleteIncome : null}
            onActualUpdated={forms.refreshIncome}
          />
        </TabsContent>
        <TabsContent value="expenses" className="mt-4">
          <TourExpenseList tourId={tour.id} expenses={finance.expenses} canEdit={canEdit} onEdit={forms.openExpense} onAllocate={forms.allocate} />
        </TabsContent>
      </Tabs>
    </section>
  );
}
