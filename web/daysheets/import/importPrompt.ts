// What the assistant is asked about a promoter's day sheet: the JSON form of the answer and the rules for
// times, note sections, hotel details and contacts.
export const IMPORT_PROMPT = `Analyse this day sheet or tour document and extract all of its information.
Return ONLY a JSON object of this form, with no other text:
{
  "schedule_items": [{"title": "item name", "start_time": "HH:MM", "end_time": "HH:MM or null", "description": "only details not already in the title, such as the hotel address for a lobby call; otherwise empty"}],
  "contacts": [{"name": "person name", "role": "their role", "phone": "phone number", "email": "e-mail address"}],
  "venue_info": {"address": "full address", "phone": "venue phone", "website": "url", "capacity": "capacity as a string", "stage_dimensions": "stage size", "parking_info": "parking", "wifi_info": "wifi network and password", "loading_dock_info": "loading dock", "power_info": "power"},
  "hotel_info": {"property_name": "hotel name", "address": "full address", "phone": "hotel phone", "booking_reference": "booking reference", "notes": "all hotel details"},
  "notes": [{"section": "one of the sections below", "content": "the note"}]
}
Rules:
- Convert all times to 24-hour HH:MM (8pm is 20:00, 3:30pm is 15:30).
- Extract lobby call, pick up, get-in, sound check, doors, changeover, set times and curfew as schedule items.
- Extract the hotel name, address and phone, and the venue name, address, phone, website and capacity.
- A note's section must be exactly one of "production", "catering", "green_room", "stage", "guest_tickets", "general":
  catering, buyouts and meals go to catering; green room, showers and dressing rooms to green_room; technical
  specifications, backline and PA to production or stage; guest lists and tickets to guest_tickets; everything else to general.
- Combine related details into one note per section.
- Put all hotel details (rooming, breakfast, parking, health club, wifi) into the hotel's notes.
- Extract all contacts with their phone numbers and roles.`;
