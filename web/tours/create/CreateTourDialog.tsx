// "Create New Tour": the tour's fields, its show dates with their expected fees (typed, or read from a
// routing document), the crew who travel, and notes. Submitting hands everything to the opening page's
// creation flow; a tour created without show dates then gets a placeholder day for each of its days.

import { Plus } from 'lucide-react';
import { useEffect, useMemo, useState, type FormEvent } from 'react';
import { COUNTRIES } from '../../app/countries';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { formatAmount, toDecimal } from '../../budget/money';
import { VenueIncomeForm } from '../../scenarios/VenueIncomeForm';
import { INCOME_CURRENCIES, budgetCurrencyLabel } from '../../scenarios/currencies';
import { tourIncomeFigures, type VenueEntry } from '../../scenarios/venueIncome';
import { type TourDialogServices, tourDialogServices } from './dialogServices';
import { readRoutingDocument } from './routingDocument';
import { RoutingDocumentZone } from './RoutingDocumentZone';
import {
  type CreateTourData,
  type CrewMemberLike,
  type TourForm,
  defaultTourForm,
  isRoutingDocument,
  localToday,
  placeholderShowDays,
  shiftYear,
  venueDates,
  venueEntriesFromAnswer,
} from './tourCreation';
import { YearCheckDialog } from './YearCheckDialog';
import { toast } from '../../foundation/ui/toaster';

export interface CreateTourDialogProps {
  /** The opening page's creation flow: the created tour, or nothing when the flow declined. */
  onCreateTour: (data: CreateTourData) => Promise<{ id: string } | null | undefined>;
  defaultArtist?: string | null;
  lightMode?: boolean;
  services?: TourDialogServices;
  /** The opening button's text ("New Tour" unless given). */
  triggerLabel?: string;
}

const selectClass = 'flex h-10 w-full rounded-lg border border-border bg-input px-3 text-sm text-foreground';

function messageOf(error: unknown, fallback = 'Unknown error'): string {
  return error instanceof Error && error.message ? error.message : typeof error === 'string' && error ? error : fallback;
}

/** What the expected income leaves out: show dates whose fee has no exchange rate. */
function unconvertedText(count: number): string {
  return count === 1 ? 'Leaves out 1 venue whose fee has no exchange rate.' : `Leaves out ${count} venues whose fees have no exchange rate.`;
}

export function CreateTourDialog({ onCreateTour, defaultArtist, services = tourDialogServices, triggerLabel = 'New Tour' }: CreateTourDialogProps) {
  const artist = defaultArtist ?? '';
  const [open, setOpen] = useState(false);
  const [form, setForm] = useState<TourForm>(() => defaultTourForm(artist));
  const [venues, setVenues] = useState<VenueEntry[]>([]);
  const [selectedCrew, setSelectedCrew] = useState<string[]>([]);
  const [routingUrl, setRoutingUrl] = useState<string | null>(null);
  const [uploaded, setUploaded] = useState<{ name: string; previewUrl: string | null } | null>(null);
  const [reading, setReading] = useState(false);
  const [yearToCheck, setYearToCheck] = useState<number | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [crew, setCrew] = useState<CrewMemberLike[]>([]);

  useEffect(() => setForm((current) => ({ ...current, artist_name: artist })), [artist]);

  useEffect(() => {
    if (!open || !form.artist_name) {
      setCrew([]);
      return;
    }
    let active = true;
    void services.crewOf(form.artist_name).then((members) => {
      if (active) setCrew(members.filter((member) => member.artist_name === form.artist_name));
    });
    return () => {
      active = false;
    };
  }, [open, form.artist_name, services]);

  const figures = useMemo(() => tourIncomeFigures(venues, form.budget_currency), [venues, form.budget_currency]);
  const walkoutKnown = venues.some((venue) => toDecimal(venue.potential_walkout).isPositive());
  const potentialIncome = walkoutKnown ? figures.potential_income_gbp : form.potential_income_gbp;

  const change = (partial: Partial<TourForm>) => setForm((current) => ({ ...current, ...partial }));

  function reset() {
    setForm(defaultTourForm(artist));
    setVenues([]);
    setSelectedCrew([]);
    setRoutingUrl(null);
    setUploaded(null);
  }

  async function takeDocument(file: File) {
    if (!isRoutingDocument(file)) return;
    setReading(true);
    try {
      const read = await readRoutingDocument(file, services.routing, (lastingUrl) => {
        setRoutingUrl(lastingUrl);
        setUploaded({ name: file.name, previewUrl: file.type.startsWith('image/') ? URL.createObjectURL(file) : null });
      });
      if (!read.venues.length) {
        toast.warning('No venues were found in the document. Please check the file and try again, or add venues manually.');
        return;
      }
      const entries = await venueEntriesFromAnswer(read.venues, form.budget_currency, services.getRate);
      setVenues(entries);
      const dates = venueDates(entries);
      if (dates.length) {
        setForm((current) => ({
          ...current,
          start_date: current.start_date || dates[0],
          end_date: current.end_date || dates[dates.length - 1],
        }));
        if (dates[0] < localToday()) setYearToCheck(Number(dates[0].slice(0, 4)));
      }
      toast.success('Successfully extracted ' + entries.length + ' venues from the document!');
    } catch (error) {
      toast.error('Failed to extract venue data: ' + messageOf(error) + '. Please add venues manually.');
    } finally {
      setReading(false);
    }
  }

  function moveYears(chosenYear: number) {
    const years = chosenYear - (yearToCheck ?? chosenYear);
    setYearToCheck(null);
    if (!years) return;
    setVenues((current) => current.map((venue) => ({ ...venue, date: shiftYear(venue.date, years) })));
    setForm((current) => ({ ...current, start_date: shiftYear(current.start_date, years), end_date: shiftYear(current.end_date, years) }));
  }

  // Through the entity interface: offline the days wait in the queue with the tour and land when it does.
  async function insertPlaceholderDays(tourId: string) {
    try {
      if ((await services.existingDays(tourId)).length) return;
      await services.insertDays(placeholderShowDays(tourId, form, services.makeId));
    } catch (error) {
      console.error('[CreateTour] Placeholder days failed:', messageOf(error));
    }
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (!form.artist_name) {
      toast.warning('Please select an artist');
      return;
    }
    if (figures.unconverted > 0) {
      toast.warning(`${unconvertedText(figures.unconverted)} Edit ${figures.unconverted === 1 ? 'it' : 'them'} to enter the rate before creating the tour.`);
      return;
    }
    setSubmitting(true);
    try {
      const tour = await onCreateTour({
        ...form,
        expected_income_gbp: figures.expected_income_gbp,
        potential_income_gbp: potentialIncome,
        home_country: form.home_country || null,
        routing_image_url: routingUrl,
        venues,
        selectedCrew,
      });
      if (form.start_date && tour && venues.length === 0) await insertPlaceholderDays(tour.id);
      setOpen(false);
      reset();
    } catch (error) {
      toast.error('Failed to create tour: ' + messageOf(error));
    } finally {
      setSubmitting(false);
    }
  }

  const rate = (value: unknown) => formatAmount(toDecimal(value as string | number | null | undefined));

  return (
    <>
      <Button onClick={() => setOpen(true)}>
        <Plus className="mr-1 h-4 w-4" aria-hidden />
        {triggerLabel}
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent className="max-h-[90vh] overflow-y-auto sm:max-w-3xl">
          <DialogHeader>
            <DialogTitle>Create New Tour</DialogTitle>
            <DialogDescription className="sr-only">The tour&apos;s dates, budget currency, venues and crew.</DialogDescription>
          </DialogHeader>
          <form className="grid gap-4" onSubmit={(event) => void submit(event)}>
            <RoutingDocumentZone
              reading={reading}
              uploaded={uploaded}
              onFile={(file) => void takeDocument(file)}
              onForget={() => {
                setRoutingUrl(null);
                setUploaded(null);
              }}
            />
            {!form.artist_name && (
              <div role="alert" className="rounded-lg border border-amber-500/60 bg-amber-500/10 p-3 text-sm">
                <p className="font-semibold">⚠️ No artist selected</p>
                <p>Please go back and select an artist first</p>
              </div>
            )}
            <div className="grid content-start gap-1.5">
              <Label htmlFor="tour-name">Tour Name</Label>
              <Input id="tour-name" required placeholder="Summer World Tour 2024" value={form.name} onChange={(e) => change({ name: e.target.value })} />
            </div>
            <div className="grid gap-3 sm:grid-cols-2">
              <div className="grid content-start gap-1.5">
                <Label htmlFor="tour-start">Start Date</Label>
                <Input id="tour-start" type="date" required value={form.start_date} onChange={(e) => change({ start_date: e.target.value })} />
              </div>
              <div className="grid content-start gap-1.5">
                <Label htmlFor="tour-end">End Date</Label>
                <Input id="tour-end" type="date" required value={form.end_date} onChange={(e) => change({ end_date: e.target.value })} />
              </div>
            </div>
            <div className="grid gap-3 sm:grid-cols-2">
              <div className="grid content-start gap-1.5">
                <Label htmlFor="tour-currency">Budget Currency</Label>
                <select id="tour-currency" className={selectClass} value={form.budget_currency} onChange={(e) => change({ budget_currency: e.target.value })}>
                  {INCOME_CURRENCIES.map((currency) => (
                    <option key={currency.code} value={currency.code}>
                      {budgetCurrencyLabel(currency)}
                    </option>
                  ))}
                </select>
              </div>
              <div className="grid content-start gap-1.5">
                <Label htmlFor="tour-home-country">Home Country</Label>
                <select id="tour-home-country" className={selectClass} value={form.home_country} onChange={(e) => change({ home_country: e.target.value })}>
                  <option value="">No default</option>
                  {COUNTRIES.map((country) => (
                    <option key={country.code} value={country.code}>
                      {country.name}
                    </option>
                  ))}
                </select>
                <p className="text-xs text-muted-foreground">Used as the default country for new tour dates and venues on this tour.</p>
              </div>
            </div>
            <div className="grid gap-3 sm:grid-cols-2">
              <div className="grid content-start gap-1.5">
                <Label htmlFor="tour-expected">Expected Income (GBP)</Label>
                <div className="flex items-center gap-2">
                  <span className="text-muted-foreground">£</span>
                  <Input id="tour-expected" readOnly value={formatAmount(figures.expected_income_gbp, { grouping: false })} />
                </div>
                <p className="text-xs text-muted-foreground">Auto-calculated from venues</p>
                {figures.unconverted > 0 && (
                  <p className="text-xs text-amber-400 light:text-amber-700" data-testid="expected-leaves-out">
                    {unconvertedText(figures.unconverted)}
                  </p>
                )}
              </div>
              <div className="grid content-start gap-1.5">
                <Label htmlFor="tour-potential">Potential Income (GBP)</Label>
                <div className="flex items-center gap-2">
                  <span className="text-muted-foreground">£</span>
                  {walkoutKnown ? (
                    <Input id="tour-potential" readOnly value={formatAmount(potentialIncome, { grouping: false })} />
                  ) : (
                    <Input
                      id="tour-potential"
                      type="number"
                      min="0"
                      step="0.01"
                      value={form.potential_income_gbp || ''}
                      onChange={(e) => change({ potential_income_gbp: toDecimal(e.target.value).toNumber() })}
                    />
                  )}
                </div>
                <p className="text-xs text-muted-foreground">{walkoutKnown ? 'Auto-calculated from walkout amounts' : 'Estimated additional income'}</p>
              </div>
            </div>
            <VenueIncomeForm venues={venues} onVenuesChange={setVenues} budgetCurrency={form.budget_currency} getRate={services.getRate} />
            {crew.length > 0 && (
              <fieldset className="grid gap-2">
                <legend className="mb-1 text-sm font-medium">Select Crew for Tour (optional)</legend>
                {crew.map((member) => (
                  <label key={member.id} className="flex items-start gap-2 rounded-lg border border-border p-2 text-sm">
                    <input
                      type="checkbox"
                      className="mt-1 h-4 w-4"
                      checked={selectedCrew.includes(member.id)}
                      onChange={(e) =>
                        setSelectedCrew((current) => (e.target.checked ? [...current, member.id] : current.filter((id) => id !== member.id)))
                      }
                    />
                    <span>
                      <span className="font-medium">{member.crew_name}</span>
                      {member.role && <span className="text-muted-foreground">{' — ' + member.role}</span>}
                      <span className="block text-xs text-muted-foreground">
                        {'Show: £' + rate(member.show_day_rate) + ' | Travel: £' + rate(member.travel_day_rate) + ' | Per Diem: £' + rate(member.per_diem_rate)}
                      </span>
                    </span>
                  </label>
                ))}
              </fieldset>
            )}
            <div className="grid content-start gap-1.5">
              <Label htmlFor="tour-notes">Notes</Label>
              <textarea
                id="tour-notes"
                className="min-h-20 rounded-lg border border-border bg-input px-3 py-2 text-sm text-foreground placeholder:text-muted-foreground"
                placeholder="e.g. Sam only works the first two shows; the lighting tech joins from Berlin"
                value={form.notes}
                onChange={(e) => change({ notes: e.target.value })}
              />
              <p className="text-xs text-muted-foreground">💡 AI will analyze your notes and automatically update crew days and budget details</p>
            </div>
            <div className="flex justify-end gap-2">
              <Button type="button" variant="outline" onClick={() => setOpen(false)}>
                Cancel
              </Button>
              <Button type="submit" disabled={submitting}>
                {submitting ? 'Creating...' : 'Create Tour'}
              </Button>
            </div>
          </form>
        </DialogContent>
      </Dialog>
      <YearCheckDialog year={yearToCheck} currentYear={new Date().getFullYear()} onCancel={() => setYearToCheck(null)} onConfirm={moveYears} />
    </>
  );
}
