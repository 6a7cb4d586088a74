// IATA airport codes with their standard-time offset from UTC in hours. Summer time is not applied: journeys
// between zones whose summer times differ come out an hour apart in summer.
import { splitWords, tableFromGroups } from './tableFromGroups';

export const AIRPORT_UTC_OFFSETS: ReadonlyMap<string, number> = tableFromGroups<number>([
  [-8, splitWords('LAX SFO SEA SAN PDX LAS YVR')],
  [-7, splitWords('DEN PHX SLC YYC YEG')],
  [-6, splitWords('ORD DFW IAH MSP STL MSY BNA AUS MCI YWG MEX')],
  [-5, splitWords('JFK EWR LGA BOS PHL DCA IAD MIA FLL TPA MCO ATL CLT RDU YYZ YUL BOG LIM')],
  [-4, splitWords('YHZ SCL')],
  [-3, splitWords('GRU GIG EZE')],
  [
    0,
    splitWords(
      'LHR LGW STN MAN BHX EDI GLA LCY LTN NCL LBA LPL BRS CWL DUB ORK BFS BHD LIS OPO KEF LPA TFS TFN FUE ' +
      'ACE INV SOU',
    ),
  ],
  [
    1,
    splitWords(
      'CDG ORY AMS FRA MUC BER DUS CGN HAM STR MAD BCN PMI AGP FCO MXP VCE NAP ZRH GVA VIE BRU CPH OSL ARN ' +
      'WAW KRK GDN PRG BUD NCE TLS MRS LYS BOD NTE BES BIQ BIO VLC IBZ SVQ ALC BLQ CTA PSA BRI PMO NUE LEJ ' +
      'BRE HAJ LUX BEG ZAG LJU INN SZG GOT MMX BGO TRD SVG LOS ABV',
    ),
  ],
  [2, splitWords('TLL RIX VNO HEL ATH OTP SOF TLV JNB CPT DUR CAI')],
  [3, splitWords('IST DOH RUH JED KWI BAH NBO')],
  [4, splitWords('DXB AUH MCT')],
  [5, splitWords('TAS')],
  [5.5, splitWords('DEL BOM BLR MAA CMB')],
  [5.75, splitWords('KTM')],
  [6, splitWords('DAC ALA')],
  [7, splitWords('BKK HKT CNX CGK SUB HAN SGN PNH REP')],
  [8, splitWords('SIN KUL HKG DPS MNL CEB PVG SHA PEK CAN TPE KHH PER')],
  [9, splitWords('NRT HND KIX NGO ICN')],
  [9.5, splitWords('ADL DRW')],
  [10, splitWords('SYD MEL BNE CBR HBA CNS OOL AVV MCY')],
  [12, splitWords('AKL WLG CHC ZQN DUD NAN SUV')],
]);
