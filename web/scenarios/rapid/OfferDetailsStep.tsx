// Step 1: the offer, typed in, pasted from an e-mail for the assistant to read, or read from a document.
import { FileUp, Loader2, Sparkles } from 'lucide-react';
import { useRef, useState, type DragEvent } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { selectClass, textAreaClass } from '../../budget/editors/fieldStyles';
import { OfferField } from './offerControls';
import { applyOfferAnswer, extractionOutput, isOfferDocument, OFFER_ANSWER_SCHEMA, OFFER_FILE_TYPES, offerEmailPrompt } from './offerExtraction';
import { chooseCountry, type OfferState } from './offerState';
import { OFFER_COUNTRIES, OFFER_CURRENCIES, offerCountryLabel, offerWithholdingRate } from './offerTables';
import type { RapidBudgetServices } from './rapidBudgetServices';
import { failureText } from '../../foundation/feedback/providerSetup';
import { toast } from '../../foundation/ui/toaster';

interface Props {
  offer: OfferState;
  onChange(next: OfferState): void;
  services: RapidBudgetServices;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function OfferDetailsStep({ offer, onChange, services }: Props) {
  const [tab, setTab] = useState('manual');
  const [email, setEmail] = useState('');
  const [parsing, setParsing] = useState(false);
  const [reading, setReading] = useState(false);
  const [dragging, setDragging] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const set = (field: keyof OfferState) => (value: string) => onChange({ ...offer, [field]: value });

  const parseEmail = async () => {
    setParsing(true);
    try {
      const answer = await services.invokeLLM({ prompt: offerEmailPrompt(email), response_json_schema: OFFER_ANSWER_SCHEMA });
      onChange(applyOfferAnswer(offer, answer, email));
      setTab('manual');
    } catch (error) {
      console.error('[RapidBudget] E-mail parsing failed:', messageOf(error));
      toast.error(failureText(error, 'Failed to parse the email. Please enter details manually.'));
    } finally {
      setParsing(false);
    }
  };

  const readFile = async (file: File) => {
    if (!isOfferDocument(file)) {
      toast.error('Failed to extract data from file. Please enter details manually.');
      return;
    }
    setReading(true);
    try {
      const { file_url } = await services.uploadFile(file);
      const output = extractionOutput(await services.extractFromFile({ file_url, response_json_schema: OFFER_ANSWER_SCHEMA }));
      if (!output) throw new Error('The file gave no offer details');
      onChange(applyOfferAnswer(offer, output));
      setTab('manual');
    } catch (error) {
      console.error('[RapidBudget] File extraction failed:', messageOf(error));
      toast.error(failureText(error, 'Failed to extract data from file. Please enter details manually.'));
    } finally {
      setReading(false);
    }
  };

  const drop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    setDragging(false);
    const file = event.dataTransfer.files[0];
    if (file) void readFile(file);
  };

  const autoRate = offerWithholdingRate(offer.venue_country);
  const knownCurrency = OFFER_CURRENCIES.some((currency) => currency.code === offer.offer_currency);

  return (
    <div className="space-y-4">
      <h2 className="text-lg font-semibold">Step 1: Offer Details</h2>
      <Tabs value={tab} onValueChange={setTab}>
        <TabsList>
          <TabsTrigger value="manual">Manual Entry</TabsTrigger>
          <TabsTrigger value="email">Paste Email</TabsTrigger>
          <TabsTrigger value="file">Upload File</TabsTrigger>
        </TabsList>
        <TabsContent value="manual" className="space-y-4">
          <div className="grid gap-4 sm:grid-cols-2">
            <OfferField id="offer-venue" label="Venue / Festival Name *" className="sm:col-span-2">
              <Input id="offer-venue" placeholder="e.g., O2 Academy" value={offer.venue_name} onChange={(e) => set('venue_name')(e.target.value)} />
            </OfferField>
            <OfferField id="offer-city" label="City">
              <Input id="offer-city" placeholder="e.g., London" value={offer.venue_city} onChange={(e) => set('venue_city')(e.target.value)} />
            </OfferField>
            <OfferField id="offer-country" label="Country">
              <select id="offer-country" className={selectClass} value={offer.venue_country} onChange={(e) => onChange(chooseCountry(offer, e.target.value))}>
                <option value="">Select country...</option>
                {offer.venue_country && !OFFER_COUNTRIES.includes(offer.venue_country) ? <option value={offer.venue_country}>{offer.venue_country}</option> : null}
                {OFFER_COUNTRIES.map((country) => (
                  <option key={country} value={country}>
                    {offerCountryLabel(country)}
                  </option>
                ))}
              </select>
            </OfferField>
            <OfferField id="offer-date" label="Show Date *">
              <Input id="offer-date" type="date" value={offer.show_date} onChange={(e) => set('show_date')(e.target.value)} />
            </OfferField>
          </div>
          <h3 className="font-semibold">Financial Details</h3>
          <div className="grid gap-4 sm:grid-cols-2">
            <OfferField id="offer-amount" label="Offer Amount *">
              <Input id="offer-amount" type="number" min="0" step="0.01" placeholder="0.00" value={offer.offer_amount} onChange={(e) => set('offer_amount')(e.target.value)} />
            </OfferField>
            <OfferField id="offer-currency" label="Currency">
              <select id="offer-currency" className={selectClass} value={offer.offer_currency} onChange={(e) => set('offer_currency')(e.target.value)}>
                {knownCurrency ? null : <option value={offer.offer_currency}>{offer.offer_currency}</option>}
                {OFFER_CURRENCIES.map((currency) => (
                  <option key={currency.code} value={currency.code}>
                    {currency.symbol} {currency.name}
                  </option>
                ))}
              </select>
            </OfferField>
            <OfferField id="offer-buyout" label="Buyout Amount">
              <Input id="offer-buyout" type="number" min="0" step="0.01" placeholder="0.00" value={offer.buyout_amount} onChange={(e) => set('buyout_amount')(e.target.value)} />
            </OfferField>
            <OfferField id="offer-wht" label="Withholding Tax Rate (%)" hint={autoRate > 0 ? `Auto-set based on ${offer.venue_country}` : undefined}>
              <Input id="offer-wht" type="number" min="0" step="0.1" value={offer.withholding_tax_rate} onChange={(e) => set('withholding_tax_rate')(e.target.value)} />
            </OfferField>
            <OfferField id="offer-commission" label="Agent Commission (%)">
              <Input id="offer-commission" type="number" min="0" step="0.1" value={offer.agent_commission_rate} onChange={(e) => set('agent_commission_rate')(e.target.value)} />
            </OfferField>
            <OfferField id="offer-notes" label="Notes" className="sm:col-span-2">
              <textarea id="offer-notes" className={textAreaClass} placeholder="Any additional notes about the offer..." value={offer.offer_notes} onChange={(e) => set('offer_notes')(e.target.value)} />
            </OfferField>
          </div>
        </TabsContent>
        <TabsContent value="email" className="space-y-3">
          <OfferField id="offer-email" label="Paste offer email or text">
            <textarea id="offer-email" className={`${textAreaClass} min-h-48`} placeholder="Paste the offer email content here..." value={email} onChange={(e) => setEmail(e.target.value)} />
          </OfferField>
          <Button type="button" onClick={() => void parseEmail()} disabled={parsing || !email.trim()}>
            {parsing ? <Loader2 className="h-4 w-4 animate-spin" /> : <Sparkles className="h-4 w-4" />}
            {parsing ? 'Parsing...' : 'Extract with AI'}
          </Button>
        </TabsContent>
        <TabsContent value="file">
          <div
            role="button"
            tabIndex={0}
            data-testid="offer-drop-zone"
            className={`flex min-h-40 cursor-pointer flex-col items-center justify-center gap-2 rounded-xl border-2 border-dashed p-6 text-center text-sm ${dragging ? 'border-primary bg-primary/10' : 'border-border'}`}
            onClick={() => picker.current?.click()}
            onKeyDown={(e) => (e.key === 'Enter' || e.key === ' ') && picker.current?.click()}
            onDragOver={(e) => {
              e.preventDefault();
              setDragging(true);
            }}
            onDragLeave={() => setDragging(false)}
            onDrop={drop}
          >
            {reading ? <Loader2 className="h-6 w-6 animate-spin" /> : <FileUp className="h-6 w-6 text-muted-foreground" />}
            <span>{reading ? 'Processing...' : dragging ? 'Drop file here' : 'Drag & drop or click to upload offer document (PDF, image)'}</span>
            <input
              ref={picker}
              type="file"
              accept={OFFER_FILE_TYPES}
              className="hidden"
              data-testid="offer-file-input"
              onChange={(e) => {
                const file = e.target.files?.[0];
                e.target.value = '';
                if (file) void readFile(file);
              }}
            />
          </div>
        </TabsContent>
      </Tabs>
    </div>
  );
}
