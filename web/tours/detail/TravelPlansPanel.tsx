// The journeys of the tour's people: filters, day groups, figures, details and the plan form.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ChevronDown, Plane, Plus, Ship, TrainFront, Car } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord, TravelPlanRecord } from '../../store/entityMap';
import { TravelPlanPdfButton } from './TravelPlanPdfButton';
import { NO_FILTERS, TRAVEL_METHODS, filterPlans, groupByDay, longDay, planFigures, shortDateTime, travellers, type PlanFilters } from './travelPlanList';

const METHOD_ICONS = {
  flight: { Icon: Plane, colour: 'text-blue-500' },
  train: { Icon: TrainFront, colour: 'text-orange-500' },
  boat: { Icon: Ship, colour: 'text-cyan-500' },
  other: { Icon: Car, colour: 'text-slate-400' },
} as const;

const methodIcon = (method: string | null | undefined) => METHOD_ICONS[(method ?? 'flight') as keyof typeof METHOD_ICONS] ?? METHOD_ICONS.other;

type PlanForm = Record<'crew_name' | 'travel_method' | 'departs_from' | 'arrives_to' | 'departs_at' | 'arrives_at' | 'provider' | 'carrier_number' | 'booking_ref' | 'notes', string> & {
  id?: string;
};

const EMPTY_FORM: PlanForm = {
  crew_name: '',
  travel_method: 'flight',
  departs_from: '',
  arrives_to: '',
  departs_at: '',
  arrives_at: '',
  provider: '',
  carrier_number: '',
  booking_ref: '',
  notes: '',
};

const selectClass = 'h-10 rounded-lg border border-border bg-input px-3 text-sm text-foreground';

export function TravelPlansPanel({ tourId, tour, canEdit }: { tourId: string; tour: TourRecord; canEdit: boolean }) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const plans = useQuery({ queryKey: ['travelPlans', tourId], queryFn: () => appClient.entities.TravelPlan.filter({ tour_id: tourId }) });
  const crew = useQuery({ queryKey: ['crewMembers'], queryFn: () => appClient.entities.CrewMember.list() });
  const [filters, setFilters] = useState<PlanFilters>(NO_FILTERS);
  const [closed, setClosed] = useState<Set<string>>(new Set());
  const [openPlan, setOpenPlan] = useState<string | null>(null);
  const [form, setForm] = useState<PlanForm | null>(null);

  const all = (plans.data ?? []) as TravelPlanRecord[];
  const shown = filterPlans(all, filters);
  const groups = groupByDay(shown);
  const figures = planFigures(shown);
  const crewNames = [...new Set((crew.data ?? []).map((member) => String(member.crew_name ?? member.name ?? '').trim()).filter(Boolean))];
  useEffect(() => setClosed(new Set()), [groups.length]);
  const refresh = () => queryClient.invalidateQueries({ queryKey: ['travelPlans', tourId] });

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (!form) return;
    const { id, ...fields } = form;
    const record = Object.fromEntries(Object.entries(fields).map(([key, value]) => [key, value.trim() === '' ? null : value.trim()]));
    if (id) await appClient.entities.TravelPlan.update(id, record);
    else await appClient.entities.TravelPlan.create({ ...record, tour_id: tourId });
    await refresh();
    setForm(null);
  };

  const remove = async (plan: TravelPlanRecord) => {
    if (!(await confirm({ title: 'Delete Travel Plan', message: 'Delete this travel plan?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    await appClient.entities.TravelPlan.delete(plan.id);
    setOpenPlan(null);
    await refresh();
  };

  const field = (key: keyof PlanForm) => ({
    value: form?.[key] ?? '',
    onChange: (event: { target: { value: string } }) => setForm((current) => (current ? { ...current, [key]: event.target.value } : current)),
  });
  const filtered = filters.traveller || filters.method || filters.day;

  return (
    <Card>
      <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-2">
        <CardTitle>Travel Plans</CardTitle>
        <div className="flex gap-2">
          <TravelPlanPdfButton tour={tour} travelPlans={shown} />
          {canEdit && (
            <Button size="sm" onClick={() => setForm({ ...EMPTY_FORM })}>
              <Plus className="h-4 w-4" /> Add Travel
            </Button>
          )}
        </div>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-wrap items-center gap-2">
          <select aria-label="Traveller" className={selectClass} value={filters.traveller} onChange={(event) => setFilters({ ...filters, traveller: event.target.value })}>
            <option value="">All Crew</option>
            {travellers(all).map((name) => (
              <option key={name}>{name}</option>
            ))}
          </select>
          <select aria-label="Method" className={selectClass} value={filters.method} onChange={(event) => setFilters({ ...filters, method: event.target.value })}>
            <option value="">All Methods</option>
            {TRAVEL_METHODS.map((method) => (
              <option key={method.value} value={method.value}>
                {method.label}
              </option>
            ))}
          </select>
          <Input aria-label="Day" type="date" className="w-44" value={filters.day} onChange={(event) => setFilters({ ...filters, day: event.target.value })} />
          {filtered && (
            <Button size="sm" variant="ghost" onClick={() => setFilters(NO_FILTERS)}>
              Clear
            </Button>
          )}
        </div>
        <dl className="grid grid-cols-2 gap-3 sm:grid-cols-4">
          {[
            ['Flights', figures.flights],
            ['Trains', figures.trains],
            ['Travelers', figures.travelers],
            ['Dates', figures.dates],
          ].map(([label, value]) => (
            <div key={label} className="rounded-xl border border-border bg-surface-raised p-3">
              <dt className="text-xs text-muted-foreground">{label}</dt>
              <dd className="font-semibold">{value}</dd>
            </div>
          ))}
        </dl>
        {all.length === 0 ? (
          <div className="text-sm text-muted-foreground">
            <p>No travel plans added yet</p>
            {canEdit && (
              <Button variant="link" onClick={() => setForm({ ...EMPTY_FORM })}>
                Add your first trip
              </Button>
            )}
          </div>
        ) : (
          groups.map((group) => {
            const isOpen = !closed.has(group.day);
            return (
              <section key={group.day} className="rounded-xl border border-border">
                <button
                  type="button"
                  className="flex w-full items-center justify-between gap-2 px-3 py-2 text-left font-medium"
                  aria-expanded={isOpen}
                  onClick={() =>
                    setClosed((current) => {
                      const next = new Set(current);
                      if (next.has(group.day)) next.delete(group.day);
                      else next.add(group.day);
                      return next;
                    })
                  }
                >
                  <span>{longDay(group.day)}</span>
                  <span className="flex items-center gap-2">
                    <span className="rounded-full bg-surface-raised px-2 py-0.5 text-xs">{group.plans.length} items</span>
                    <ChevronDown className={'h-4 w-4 transition-transform ' + (isOpen ? 'rotate-180' : '')} />
                  </span>
                </button>
                {isOpen && (
                  <ul className="flex flex-col divide-y divide-border border-t border-border">
                    {group.plans.map((plan) => {
                      const { Icon, colour } = methodIcon(plan.travel_method);
                      return (
                        <li key={plan.id}>
                          <button type="button" className="flex w-full items-center gap-3 px-3 py-2 text-left hover:bg-surface-raised" onClick={() => setOpenPlan(openPlan === plan.id ? null : plan.id)}>
                            <span className="w-20 shrink-0 text-sm">
                              <span className="font-semibold">{(plan.departs_at ?? '').slice(11, 16)}</span>
                              {plan.arrives_at && <span className="block text-xs text-muted-foreground">Arr: {plan.arrives_at.slice(11, 16)}</span>}
                            </span>
                            <Icon className={'h-4 w-4 shrink-0 ' + colour} aria-label={plan.travel_method ?? 'flight'} />
                            <span className="min-w-0 flex-1 text-sm">
                              <span className="font-medium">{plan.crew_name}</span>{' '}
                              <span className="text-muted-foreground">
                                {plan.departs_from} → {plan.arrives_to}
                              </span>
                              {(plan.provider || plan.carrier_number) && (
                                <span className="block text-xs text-muted-foreground">{[plan.provider, plan.carrier_number].filter(Boolean).join(' • ')}</span>
                              )}
                            </span>
                          </button>
                          {openPlan === plan.id && (
                            <div className="grid gap-3 bg-surface-raised px-3 py-3 text-sm sm:grid-cols-3">
                              <div>
                                <h4 className="font-semibold">Booking Details</h4>
                                <p>Provider: {plan.provider || '-'}</p>
                                <p>Carrier: {plan.carrier_number || '-'}</p>
                                <p>Ref: {plan.booking_ref || '-'}</p>
                              </div>
                              <div>
                                <h4 className="font-semibold">Timing</h4>
                                <p>Departs: {shortDateTime(plan.departs_at)}</p>
                                <p>Arrives: {shortDateTime(plan.arrives_at)}</p>
                              </div>
                              <div>
                                <h4 className="font-semibold">Notes</h4>
                                <p className="whitespace-pre-wrap">{plan.notes || 'No notes'}</p>
                              </div>
                              {canEdit && (
                                <div className="flex gap-2 sm:col-span-3">
                                  <Button size="sm" variant="secondary" onClick={() => setForm({ ...EMPTY_FORM, ...nonNull(plan), id: plan.id })}>
                                    Edit
                                  </Button>
                                  <Button size="sm" variant="destructive" onClick={() => void remove(plan)}>
                                    Delete
                                  </Button>
                                </div>
                              )}
                            </div>
                          )}
                        </li>
                      );
                    })}
                  </ul>
                )}
              </section>
            );
          })
        )}
      </CardContent>
      <Dialog open={form !== null} onOpenChange={(open) => !open && setForm(null)}>
        <DialogContent className="max-w-2xl">
          <DialogHeader>
            <DialogTitle>{form?.id ? 'Edit Travel' : 'Add Travel Plan'}</DialogTitle>
          </DialogHeader>
          <form onSubmit={(event) => void save(event)} className="grid gap-3 sm:grid-cols-2">
            <FormField id="plan-crew" label="Crew Member *">
              <Input id="plan-crew" required list="plan-crew-names" placeholder="Select or type name" {...field('crew_name')} />
              <datalist id="plan-crew-names">
                {crewNames.map((name) => (
                  <option key={name} value={name} />
                ))}
              </datalist>
            </FormField>
            <FormField id="plan-method" label="Travel Method *">
              <select id="plan-method" className={selectClass} {...field('travel_method')}>
                {TRAVEL_METHODS.map((method) => (
                  <option key={method.value} value={method.value}>
                    {method.label}
                  </option>
                ))}
              </select>
            </FormField>
            <FormField id="plan-from" label="Departs From *">
              <Input id="plan-from" required placeholder="e.g. LHR" {...field('departs_from')} />
            </FormField>
            <FormField id="plan-to" label="Arrives To">
              <Input id="plan-to" placeholder="e.g. JFK" {...field('arrives_to')} />
            </FormField>
            <FormField id="plan-departs" label="Departure Time *">
              <Input id="plan-departs" type="datetime-local" required {...field('departs_at')} />
            </FormField>
            <FormField id="plan-arrives" label="Arrival Time">
              <Input id="plan-arrives" type="datetime-local" {...field('arrives_at')} />
            </FormField>
            <FormField id="plan-provider" label="Provider">
              <Input id="plan-provider" placeholder="e.g. British Airways" {...field('provider')} />
            </FormField>
            <FormField id="plan-carrier" label="Carrier No.">
              <Input id="plan-carrier" placeholder="e.g. BA123" {...field('carrier_number')} />
            </FormField>
            <FormField id="plan-ref" label="Booking Ref">
              <Input id="plan-ref" placeholder="e.g. XY789Z" {...field('booking_ref')} />
            </FormField>
            <FormField id="plan-notes" label="Notes">
              <Input id="plan-notes" placeholder="e.g. Seat 14A, Extra baggage" {...field('notes')} />
            </FormField>
            <div className="flex justify-end gap-2 sm:col-span-2">
              <Button type="button" variant="ghost" onClick={() => setForm(null)}>
                Cancel
              </Button>
              <Button type="submit">{form?.id ? 'Update' : 'Add'} Travel Plan</Button>
            </div>
          </form>
        </DialogContent>
      </Dialog>
    </Card>
  );
}

function nonNull(plan: TravelPlanRecord): Partial<PlanForm> {
  return Object.fromEntries(Object.keys(EMPTY_FORM).map((key) => [key, typeof plan[key] === 'string' ? (plan[key] as string) : EMPTY_FORM[key as keyof PlanForm]]));
}

function FormField({ id, label, children }: { id: string; label: string; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor={id}>{label}</Label>
      {children}
    </div>
  );
}
