import { Bus, Car, Hotel, Plane, Ship, TrainFront } from 'lucide-react';
import { describe, expect, it } from 'vitest';
import { bookingSign } from './BookingCard';

describe('the sign of a booking', () => {
  it.each([
    [{ booking_type: 'flight' }, Plane],
    [{ booking_type: 'hotel' }, Hotel],
    [{ booking_type: 'transport', transport_type: 'ferry' }, Ship],
    [{ booking_type: 'transport', transport_type: 'train' }, TrainFront],
    [{ booking_type: 'transport', transport_type: 'bus' }, Bus],
    [{ booking_type: 'transport', transport_type: 'car_hire' }, Car],
    [{ booking_type: 'transport', transport_type: 'transfer' }, Car],
  ])('%o shows its sign', (fields, sign) => expect(bookingSign({ id: 'b', tour_id: 't', ...fields })).toBe(sign));
});
