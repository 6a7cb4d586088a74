// "Tour summary": reads every night of the tour (sales, venue cuts, seller fees), the card processor and the
// artist's logo, and saves the summary PDF.
import type { PdfDocument } from '../../documents/exports';
import { tourCardProcessor, type SettlementConcession, type SettlementFee } from '../logic/settlement';
import { merchTourSummaryData, tourSummaryFileName, type SummarySale } from '../logic/tourSummary';
import { entities, type MerchItem, type MerchStock, type ShowDateRecord } from '../merchData';
import { readArtistBrand } from '../pdf/artistBrand';
import { tourSummaryPdf } from '../pdf/tourSummaryPdf';
import { pdfFontsFor } from '../../documents/pdf/fontedPdf';

export interface SummaryTour {
  name?: string | null;
  artist_id?: string | null;
  artist_name?: string | null;
  card_processor_name?: string | null;
  card_processor_fee_percentage?: number | null;
}

async function ofDates<T>(entity: string, dates: readonly ShowDateRecord[]): Promise<T[]> {
  const lists = await Promise.all(dates.map((d) => entities[entity].filter({ tour_date_id: d.id })));
  return lists.flat() as unknown as T[];
}

/** Builds the summary and hands it to `save`; answers what `save` answers. */
export async function exportTourSummary(
  tour: SummaryTour,
  dates: readonly ShowDateRecord[],
  items: readonly MerchItem[],
  stock: readonly MerchStock[],
  save: (doc: PdfDocument, fileName: string) => Promise<boolean>,
): Promise<boolean> {
  const [sales, concessions, fees, brand] = await Promise.all([
    ofDates<SummarySale>('MerchSale', dates),
    ofDates<SettlementConcession>('MerchConcession', dates),
    ofDates<SettlementFee>('MerchSellerFee', dates),
    readArtistBrand(tour),
  ]);
  const summary = merchTourSummaryData({ dates, sales, concessions, fees, items, stock, processor: tourCardProcessor(tour) });
  const doc = tourSummaryPdf({ summary, tourName: tour.name ?? '', artistName: brand.name, logo: brand.logo, today: new Date(), fonts: await pdfFontsFor(summary, tour.name, brand.name) });
  return save(doc, tourSummaryFileName(tour.name));
}
