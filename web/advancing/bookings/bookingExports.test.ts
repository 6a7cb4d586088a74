import { describe, expect, it } from 'vitest';
import type { AdvanceBooking } from './bookingRecord';
import { bookingsForExport, exportButtonText, exportDates, exportFileName } from './bookingExportRows';
import { bookingPdf } from './bookingPdf';
import { EXPORT_COLOURS, bookingWorkbook } from './bookingWorkbook';
import { diskPdfFonts } from '../../documents/pdf/testing/diskFonts';

const crew = [{ name: 'Ana Bell', email: '' }, { name: 'Bo Chen', email: 'bo@band.test' }, { name: 'Cy Dunn', email: '' }];
const BOOKINGS: AdvanceBooking[] = [
  {
    id: 'f', tour_id: 't', booking_type: 'flight', booking_date: '2026-07-05', passengers: crew, airline_name: 'British Airways', flight_number: 'BA304',
    departure_airport: 'LHR', departure_time: '08:15', arrival_airport: 'CDG', arrival_time: '10:30', booking_reference: 'XK9P2', baggage_allowance: '23kg', notes: 'Bo: vegan',
  },
  { id: 'x', tour_id: 't', booking_type: 'transport', transport_type: 'ferry', booking_date: '2026-07-06', transport_provider: 'P&O', pickup_location: 'Dover', dropoff_location: 'Calais', vehicle_details: 'Splitter' },
  { id: 'h', tour_id: 't', booking_type: 'hotel', booking_date: '', property_name: 'Hôtel du Nord', check_in_date: '2026-07-05', check_out_date: '2026-07-07', number_of_rooms: 2, passengers: crew.slice(0, 2) },
];

const values = (row: { values: unknown }) => (row.values as unknown[]).slice(1);

describe('the bookings workbook', () => {
  it('lists every passenger of a travel booking on its own row, the reference and notes on the first', async () => {
    const workbook = await bookingWorkbook(BOOKINGS, null, { artistName: 'Night Owls', tourName: 'Summer Run' });
    expect(workbook.creator).toBe('Tourvane');
    expect(workbook.worksheets.map((sheet) => sheet.name)).toEqual(['Travel', 'Accommodation']);
    const travel = workbook.getWorksheet('Travel')!;
    expect(travel.getCell('A1').value).toBe('Night Owls');
    expect(travel.getCell('A2').value).toBe('Summer Run — Travel');
    expect(travel.getCell('A4').value).toBe('5 July 2026');
    expect(travel.getCell('A4').fill).toMatchObject({ fgColor: { argb: EXPORT_COLOURS.primary } });
    expect(values(travel.getRow(5))).toEqual(['NAME', 'TYPE', 'DEPARTS', 'ARRIVES', 'PROVIDER', 'FLIGHT NO', 'BOOKING REF', 'BAGGAGE', 'NOTES']);
    expect([6, 7, 8].map((n) => values(travel.getRow(n)))).toEqual([
      ['Ana Bell', 'Flight', '08:15 LHR', '10:30 CDG', 'British Airways', 'BA304', 'XK9P2', '23kg', 'Bo: vegan'],
      ['Bo Chen', '', '08:15 LHR', '10:30 CDG', 'British Airways', 'BA304', '', '23kg', ''],
      ['Cy Dunn', '', '08:15 LHR', '10:30 CDG', 'British Airways', 'BA304', '', '23kg', ''],
    ]);
    expect(travel.getCell('A7').fill).toMatchObject({ fgColor: { argb: EXPORT_COLOURS.light } });
    expect(travel.getCell('A10').value).toBe('6 July 2026');
    expect(values(travel.getRow(12))).toEqual(['—', 'Ferry', 'Dover', 'Calais', 'P&O', '', '', 'Splitter', '']);
    expect(travel.getColumn(9).width).toBe(28);

    const hotels = workbook.getWorksheet('Accommodation')!;
    expect(hotels.getCell('A4').value).toBe('No Date');
    expect([6, 7].map((n) => values(hotels.getRow(n)))).toEqual([
      ['Ana Bell', 'Hôtel du Nord', '', '', '2026-07-05', '2026-07-07', '2', '', ''],
      ['Bo Chen', '', '', '', '2026-07-05', '2026-07-07', '', '', ''],
    ]);
  });

  it('leaves out a sheet without bookings and the groups of dates not chosen', async () => {
    const workbook = await bookingWorkbook(BOOKINGS.slice(0, 2), new Set(['2026-07-06']), {});
    expect(workbook.worksheets.map((sheet) => sheet.name)).toEqual(['Travel']);
    const travel = workbook.getWorksheet('Travel')!;
    expect([travel.getCell('A1').value, travel.getCell('A2').value, travel.getCell('A4').value]).toEqual(['Artist', 'Tour — Travel', '6 July 2026']);
  });
});

describe('the bookings PDF', () => {
  it('puts every date group of every section on its own landscape page', () => {
    const doc = bookingPdf(BOOKINGS, null, { artistName: 'Night Owls', tourName: 'Summer Run' }, diskPdfFonts());
    expect(doc.getNumberOfPages()).toBe(3);
    expect(doc.internal.pageSize.getWidth()).toBeGreaterThan(doc.internal.pageSize.getHeight());
  });
});

describe('choosing what to export', () => {
  it('offers the bookings\' dates once each and takes undated bookings with those of a chosen date', () => {
    expect(exportDates(BOOKINGS)).toEqual(['2026-07-05', '2026-07-06']);
    expect(bookingsForExport(BOOKINGS, new Set(['2026-07-06'])).map((b) => b.id)).toEqual(['x', 'h']);
  });

  it.each([
    [2, 2, 'Export All'],
    [1, 2, 'Export 1 date'],
    [2, 3, 'Export 2 dates'],
    [0, 3, 'Export 0 dates'],
  ])('%i of %i dates chosen reads %s', (chosen, all, text) => expect(exportButtonText(chosen, all)).toBe(text));

  it.each([
    [{ artistName: 'Night Owls', tourName: 'Summer Run' }, 'xlsx', 'Night Owls - Summer Run Bookings.xlsx'],
    [{}, 'pdf', 'Bookings - Tour Bookings.pdf'],
  ] as const)('%o names the %s file %s', (names, extension, name) => expect(exportFileName(names, extension)).toBe(name));
});
