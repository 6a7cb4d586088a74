// A small inventory the merch tests share: a tee in two sizes and an LP without variants, with their stock.
export const fixtureItems = [
  { id: 'tee', name: 'Tour Tee', variants: ['M', 'L'] },
  { id: 'lp', name: 'LP', variants: [] },
];

export const fixtureStock = [
  { id: 'm', item_id: 'tee', variant: 'M', starting_quantity: 20, quantity_on_hand: 15 },
  { id: 'l', item_id: 'tee', variant: 'L', starting_quantity: 20, quantity_on_hand: 18 },
  { id: 'lp', item_id: 'lp', variant: '', starting_quantity: 10, quantity_on_hand: 10 },
];
