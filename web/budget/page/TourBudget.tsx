// The budget page of one tour ("/tour-budget?id=…"): header figures, routing strip, Summary and the three
// cost tabs with their line editors, custom categories and the version history.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { History, Plus } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { Link, useLocation, useSearchParams } from 'react-router';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { useModuleGate } from '../../app/guards/useModuleGate';
import { pagePath } from '../../app/navigation/pagePath';
import { TOUR_ID_KEYS, firstParam } from '../../app/navigation/urlParams';
import { useModuleBackUrl } from '../../app/navigation/useModuleBackUrl';
import { Button } from '../../foundation/ui/button';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { useCurrentUser, useTour } from '../../tours/detail/tourData';
import { AccommodationEditor } from '../editors/AccommodationEditor';
import { BusExpenseEditor } from '../editors/BusExpenseEditor';
import { GenericLineEditor } from '../editors/GenericLineEditor';
import { SalaryManager } from '../editors/SalaryManager';
import { BUDGET_CATEGORIES, BUDGET_SECTION_TITLES, type ParentTab } from '../model/categories';
import type { CustomCategoryRecord, ScenarioRecord } from '../model/records';
import { scenarioMoney } from '../model/scenarioMoney';
import { categoryFigures, type ScenarioLines } from '../model/totals';
import { BudgetSummaryTab } from '../summary/BudgetSummaryTab';
import { BudgetVersionHistory } from '../versions/BudgetVersionHistory';
import { useBudgetAutoSnapshot } from '../versions/useBudgetAutoSnapshot';
import { AddCategoryDialog } from './AddCategoryDialog';
import { budgetAccess, type BudgetAccess } from './budgetAccess';
import { grantFor, readGrants, readMembership, readModules, resolveTourArtist } from './budgetAccessReads';
import { LIST_KEYS, pageQueryOptions, useTourRows } from './budgetQueries';
import { useActualSources } from './useActualSources';
import { lineWrites } from './budgetWrites';
import { BudgetHeader } from './BudgetHeader';
import { CostSection } from './CostSection';
import { chosenScenarioKey, initialScenarioId, scenariosQuery } from './defaultScenario';
import { perDiemsInCrewOrder } from './perDiemOrder';
import { RoutingStrip } from './RoutingStrip';
import { BudgetAssistant } from '../assistant/BudgetAssistant';
import { BudgetTemplatesMenu } from '../templates/BudgetTemplatesMenu';
import { IncomeTab } from '../../scenarios/IncomeTab';
import { ScenarioSelector } from '../../scenarios/ScenarioSelector';
import { useTourIncome } from '../../scenarios/useTourIncome';
import { BudgetReportExcel } from '../reports/BudgetReportExcel';
import { BudgetReportPdf } from '../reports/BudgetReportPdf';
import { useBudgetExpenseFlow } from '../expenses/useBudgetExpenseFlow';
import { Receipt } from 'lucide-react';
import { FundingSourcesButton } from '../../scenarios/FundingSourcesDialog';

function Centered({ title, children }: { title: string; children?: React.ReactNode }) {
  return (
    <section className="mx-auto flex max-w-xl flex-col items-center gap-3 px-4 py-20 text-center">
      <h1 className="text-xl font-semibold">{title}</h1>
      {children}
    </section>
  );
}

export default function TourBudget() {
  const [params] = useSearchParams();
  const location = useLocation();
  const tourId = firstParam(params, TOUR_ID_KEYS) ?? '';
  const user = useCurrentUser();
  const tour = useTour(tourId || undefined);
  const gate = useModuleGate('budgeting', tourId || null);
  const access = useBudgetAccess(tour.data ?? null, user.data ?? null);

  if (!tourId) {
    return (
      <Centered title="No Tour Selected">
        <p className="text-sm text-muted-foreground">This page requires a tour. Please open Budgeting from a tour dashboard.</p>
        <p className="font-mono text-xs text-muted-foreground">URL: {location.pathname + location.search}</p>
        <p className="font-mono text-xs text-muted-foreground">tourId: NULL</p>
        <Button asChild variant="secondary">
          <Link to="/">Return to Home</Link>
        </Button>
      </Centered>
    );
  }
  if (tour.isPending || user.isPending || gate.loading || access.pending) return <SpinnerScreen text="Loading budget..." />;
  if (!tour.data) {
    return (
      <Centered title="Tour Not Found">
        <p className="text-sm text-muted-foreground">The tour you're looking for doesn't exist or you don't have access to it.</p>
        <Button asChild variant="secondary">
          <Link to="/">Return to Home</Link>
        </Button>
      </Centered>
    );
  }
  if (!access.result.canView) {
    return (
      <Centered title="Access Denied">
        <p className="text-sm text-muted-foreground">You don't have permission to view this budget.</p>
        <p className="text-sm text-muted-foreground">Contact your admin to request access to {tour.data.artist_name}.</p>
        <Button asChild variant="secondary">
          <Link to={`${pagePath('TourDashboard')}?id=${encodeURIComponent(tourId)}&stay=true`}>Back to Tour Dashboard</Link>
        </Button>
        <pre className="mt-4 w-full overflow-x-auto rounded-md border border-border bg-surface p-3 text-left text-xs" data-testid="budget-debug">
          {['Budget Debug:', ...access.debug(location.pathname + location.search, tourId)].join('\n')}
        </pre>
      </Centered>
    );
  }
  return <BudgetPage tour={tour.data} access={access.result} user={user.data ?? null} />;
}

function useBudgetAccess(tour: TourRecord | null, user: { id?: string; email?: string | null; role?: string | null; full_name?: unknown } | null) {
  const email = user?.email ?? '';
  const grants = useQuery({
    queryKey: ['tourBudgetPermissions', email, tour?.artist_name ?? ''],
    queryFn: () => readGrants(email),
    enabled: Boolean(email && tour),
    ...pageQueryOptions,
  });
  const artist = useQuery({
    queryKey: ['resolvedArtistRecord', tour?.artist_id ?? '', tour?.artist_name ?? ''],
    queryFn: () => resolveTourArtist(tour as TourRecord),
    enabled: Boolean(tour),
    ...pageQueryOptions,
  });
  const artistId = artist.data?.id ?? null;
  const membership = useQuery({
    queryKey: ['artistMemberships', user?.id ?? '', artistId ?? ''],
    queryFn: () => readMembership(user?.id as string, artistId as string),
    enabled: Boolean(user?.id && artistId),
    ...pageQueryOptions,
  });
  const modules = useQuery({
    queryKey: ['moduleAccess', membership.data?.id ?? ''],
    queryFn: () => readModules(membership.data?.id as string),
    enabled: Boolean(membership.data?.id),
    ...pageQueryOptions,
  });
  const grant = grantFor(grants.data ?? [], tour, artistId);
  const pending = Boolean(tour && user) && (grants.isPending && Boolean(email) || artist.isPending || (Boolean(artistId && user?.id) && membership.isPending) || (Boolean(membership.data?.id) && modules.isPending));
  const result = budgetAccess({
    user: { email, role: user?.role },
    tour: tour ?? {},
    artist: artist.data ?? null,
    grantLevel: grant ? String(grant.permission_level ?? 'viewer') : null,
    membership: membership.data ? { id: membership.data.id, role: membership.data.role } : null,
    modules: modules.data ?? [],
  });
  const debug = (address: string, tourId: string) => [
    `URL: ${address}`,
    `tourId: ${tourId}`,
    `User: ${email} (role: ${user?.role ?? 'user'})`,
    `Tour: ${tour?.id} · ${tour?.artist_name ?? ''} · artist_id ${tour?.artist_id ?? 'NONE'}`,
    `Resolved artist: ${artistId ?? 'NONE'}`,
    `Administrator: ${result.isAdmin ? 'YES' : 'NO'}`,
    `Grant: ${grant ? String(grant.permission_level) : 'NONE'}`,
    `Membership: ${membership.data ? `${membership.data.role} (${membership.data.id})` : 'NO'}`,
    `Modules: ${modules.data?.length ? modules.data.join(', ') : 'NONE'}`,
    `Budgeting access: ${result.canView ? 'YES' : 'NO'}`,
    `Reason: ${result.reason ?? '—'}`,
  ];
  return { pending, result, debug };
}

function BudgetPage({ tour, access, user }: { tour: TourRecord; access: BudgetAccess; user: { email?: string | null; full_name?: unknown } | null }) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [params] = useSearchParams();
  const tourId = tour.id;
  const scenarios = useQuery({
    ...scenariosQuery(tourId),
    staleTime: 60_000,
    gcTime: 120_000,
    refetchOnMount: false,
    refetchOnWindowFocus: false,
    networkMode: 'offlineFirst',
  });
  const [scenarioId, setScenarioId] = useState<string | null>(() => params.get('scenario'));
  // After a delete the page works on the records without scenario until another is chosen.
  const [noneChosen, setNoneChosen] = useState(false);
  const chooseScenario = (id: string | null) => {
    setNoneChosen(id === null);
    setScenarioId(id);
  };
  useEffect(() => {
    if (scenarioId === null && !noneChosen && scenarios.data && scenarios.data.length > 0) setScenarioId(initialScenarioId(tourId, scenarios.data));
  }, [scenarios.data, scenarioId, tourId, noneChosen]);
  useEffect(() => {
    if (scenarioId) localStorage.setItem(chosenScenarioKey(tourId), scenarioId);
  }, [scenarioId, tourId]);

  const salaries = useTourRows('SalaryLineItem', tourId);
  const accommodations = useTourRows('AccommodationLineItem', tourId);
  const budgetItems = useTourRows('BudgetLineItem', tourId);
  const busExpenses = useTourRows('BusExpenseLineItem', tourId);
  const expenses = useTourRows('Expense', tourId);
  const notes = useTourRows('BudgetNote', tourId, { limit: 500 });
  const customCategories = useTourRows('CustomBudgetCategory', tourId);
  const showDates = useTourRows('TourvaneTourDate', tourId);
  const incomes = useTourIncome(tour);
  useBudgetAutoSnapshot({ tourId, enabled: access.canView });
  const expenseFlow = useBudgetExpenseFlow({ tourId, scenarioId, scenarios: scenarios.data ?? [], customCategories: (customCategories.data ?? []) as CustomCategoryRecord[] });

  const [routingOpen, setRoutingOpen] = useState(false);
  const [categoryOpen, setCategoryOpen] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  const backUrl = useModuleBackUrl({ tour }) ?? `${pagePath('TourDashboard')}?id=${encodeURIComponent(tourId)}&stay=true`;

  const scenario: ScenarioRecord | null = scenarios.data?.find((s) => s.id === scenarioId) ?? null;
  const expenseList = useMemo(() => expenses.data ?? [], [expenses.data]);
  const actual = useActualSources(tourId, scenarioId, expenseList);
  const sources = actual.sources;
  const money = useMemo(
    () =>
      scenarioMoney({
        tour,
        scenario,
        scenarioId,
        rows: { salaries: salaries.data, accommodations: accommodations.data, busExpenses: busExpenses.data, budgetItems: budgetItems.data, incomes: incomes.data },
        expenses: expenseList,
        fundingSources: actual.fundingSources,
        sources,
      }),
    [tour, scenario, scenarioId, salaries.data, accommodations.data, busExpenses.data, budgetItems.data, incomes.data, expenseList, actual.fundingSources, sources],
  );
  const lines: ScenarioLines = money.lines;
  const scenarioIncomes = money.incomes;

  const pending = [scenarios, salaries, accommodations, budgetItems, busExpenses].some((q) => q.isPending);
  if (pending) return <SpinnerScreen text="Loading budget..." />;
  if ((scenarios.data?.length ?? 0) > 0 && scenarioId === null && !noneChosen) return <SpinnerScreen text="Loading budget..." />;

  const header = money.figures;
  const canEdit = access.canEdit;
  const writer = { name: typeof user?.full_name === 'string' ? user.full_name : null, email: user?.email };
  const common = {
    tourId,
    tour,
    expenses: expenseList,
    allocations: sources.allocations,
    manualActuals: sources.manualActuals,
    adjustments: sources.adjustments,
    scenarioId,
    fundingSources: actual.fundingSources,
    canComment: access.canComment,
    notes: notes.data ?? [],
    writer,
  };
  const writes = <N extends Parameters<typeof lineWrites>[0]>(entity: N) => (canEdit ? lineWrites(entity, tourId, scenarioId, queryClient) : undefined);
  const budgetItemWrites = writes('BudgetLineItem');
  const customs = (customCategories.data ?? []) as CustomCategoryRecord[];

  const genericSection = (key: string, title: string, label: string, custom?: CustomCategoryRecord) => {
    const items = lines.budgetItems.filter((l) => l.category === key);
    return (
      <CostSection
        key={key}
        label={label}
        figures={categoryFigures(lines, key, sources)}
        custom={Boolean(custom)}
        onDelete={custom && canEdit ? () => void deleteCategory(custom) : undefined}
      >
        <GenericLineEditor
          {...common}
          category={key}
          title={title}
          lines={key === 'per_diems' ? perDiemsInCrewOrder(items, lines.salaries) : items}
          callbacks={budgetItemWrites}
        />
      </CostSection>
    );
  };
  const customSections = (tab: ParentTab) =>
    customs.filter((c) => (c.parent_tab || 'other') === tab).map((c) => genericSection(c.key ?? '', c.label ?? '', c.label ?? '', c));

  const deleteCategory = async (category: CustomCategoryRecord) => {
    const ok = await confirm({
      title: 'Delete Custom Category',
      message: `Delete custom category "${category.label}"? Budget items in this category will remain but will need to be recategorized.`,
      confirmText: 'Delete',
      destructive: true,
    });
    if (!ok) return;
    await appClient.entities.CustomBudgetCategory.delete(category.id);
    await queryClient.invalidateQueries({ queryKey: [LIST_KEYS.CustomBudgetCategory, tourId] });
  };
  const label = (key: string) => BUDGET_CATEGORIES.find((c) => c.key === key)?.label ?? key;
  const readLinesAgain = () => {
    for (const entity of ['SalaryLineItem', 'AccommodationLineItem', 'BudgetLineItem', 'BusExpenseLineItem', 'Income'] as const)
      void queryClient.invalidateQueries({ queryKey: [LIST_KEYS[entity], tourId] });
  };
  const assistant = canEdit ? <BudgetAssistant tourId={tourId} tour={tour} onUpdate={readLinesAgain} currentScenarioId={scenarioId} onAddAsExpense={(file) => expenseFlow.openExpense({ file })} /> : null;
  const lineCount = lines.salaries.length + lines.accommodations.length + lines.busExpenses.length + lines.budgetItems.length;

  return (
    <section className="mx-auto w-full max-w-6xl space-y-4 px-4 py-6" data-testid="tour-budget">
      <BudgetHeader
        tour={tour}
        backUrl={backUrl}
        guaranteed={header.guaranteed.profit}
        actual={header.live.profit}
        canEdit={canEdit}
        routingOpen={routingOpen}
        onToggleRouting={() => setRoutingOpen(!routingOpen)}
      />
      <ScenarioSelector tourId={tourId} currentScenarioId={scenarioId} onScenarioChange={chooseScenario} canEdit={canEdit} />
      {routingOpen && tour.start_date ? <RoutingStrip tour={tour} showDates={showDates.data ?? []} incomes={scenarioIncomes} canEdit={canEdit} /> : null}
      <div className="flex flex-wrap gap-2">
        {canEdit ? (
          <Button type="button" size="sm" variant="outline" onClick={() => setCategoryOpen(true)}>
            <Plus className="h-4 w-4" /> Add Category
          </Button>
        ) : null}
        {canEdit ? (
          <BudgetTemplatesMenu tourId={tourId} scenarioId={scenarioId} artistId={tour.artist_id ?? null} existingItemCount={lineCount} onApplied={readLinesAgain} />
        ) : null}
        {canEdit ? (
          <Button type="button" size="sm" variant="outline" onClick={() => expenseFlow.openExpense()}>
            <Receipt className="h-4 w-4" /> Add Expense
          </Button>
        ) : null}
        <FundingSourcesButton scenarioId={scenarioId} tourId={tourId} canEdit={canEdit} />
        <Button type="button" size="sm" variant="outline" onClick={() => setHistoryOpen(true)}>
          <History className="h-4 w-4" /> History
        </Button>
        <BudgetReportPdf tour={tour} scenarioId={scenarioId} />
        <BudgetReportExcel tour={tour} scenarioId={scenarioId} />
      </div>
      <Tabs defaultValue="summary">
        <TabsList className="flex-wrap">
          <TabsTrigger value="summary">Summary</TabsTrigger>
          <TabsTrigger value="income">Income</TabsTrigger>
          <TabsTrigger value="salaries">Salaries</TabsTrigger>
          <TabsTrigger value="accommodation">Accommodation &amp; Transport</TabsTrigger>
          <TabsTrigger value="other">Other Expenses</TabsTrigger>
        </TabsList>
        <TabsContent value="summary">
          <BudgetSummaryTab
            tour={tour}
            scenario={scenario}
            lines={lines}
            incomes={scenarioIncomes}
            sources={sources}
            expenses={expenseList}
            fundingSources={actual.fundingSources}
            customCategories={customs}
            canEdit={canEdit}
            scenarioId={scenarioId}
          />
        </TabsContent>
        <TabsContent value="salaries" className="space-y-3">
          {assistant}
          <CostSection label="Salaries" figures={categoryFigures(lines, 'salaries', sources)}>
            <SalaryManager
              {...common}
              lines={lines.salaries}
              callbacks={writes('SalaryLineItem')}
              onPerDiemChanged={() => void queryClient.invalidateQueries({ queryKey: [LIST_KEYS.BudgetLineItem, tourId] })}
            />
          </CostSection>
          {genericSection('per_diems', BUDGET_SECTION_TITLES.per_diems, label('per_diems'))}
          {customSections('salaries')}
        </TabsContent>
        <TabsContent value="accommodation" className="space-y-3">
          {assistant}
          <CostSection label="Accommodation" figures={categoryFigures(lines, 'accommodation', sources)}>
            <AccommodationEditor {...common} lines={lines.accommodations} callbacks={writes('AccommodationLineItem')} />
          </CostSection>
          {genericSection('airfares_ground_transport', BUDGET_SECTION_TITLES.airfares_ground_transport, label('airfares_ground_transport'))}
          <CostSection label="Bus and Trucking Expenses" figures={categoryFigures(lines, 'bus_expenses', sources)}>
            <BusExpenseEditor {...common} lines={lines.busExpenses} callbacks={writes('BusExpenseLineItem')} />
          </CostSection>
          {customSections('accommodation')}
        </TabsContent>
        <TabsContent value="other" className="space-y-3">
          {assistant}
          {['production_expenses', 'production_rehearsal_expenses', 'misc_expenses'].map((key) => genericSection(key, BUDGET_SECTION_TITLES[key], label(key)))}
          {customSections('other')}
        </TabsContent>
        <TabsContent value="income" className="space-y-3">
          {assistant}
          <IncomeTab tourId={tourId} scenarioId={scenarioId} incomes={scenarioIncomes} canEdit={canEdit} isAdmin={access.isAdmin} />
        </TabsContent>
      </Tabs>
      <AddCategoryDialog
        open={categoryOpen}
        onOpenChange={setCategoryOpen}
        existingKeys={customs.map((c) => c.key)}
        onAdd={async (category) => {
          await appClient.entities.CustomBudgetCategory.create({ ...category, tour_id: tourId });
          await queryClient.invalidateQueries({ queryKey: [LIST_KEYS.CustomBudgetCategory, tourId] });
        }}
      />
      {expenseFlow.dialogs}
      <BudgetVersionHistory open={historyOpen} onOpenChange={setHistoryOpen} tourId={tourId} tourName={tour.name} />
    </section>
  );
}
