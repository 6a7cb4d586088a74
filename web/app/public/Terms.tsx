import { ContactLines, LegalPage, type LegalSection } from './LegalPage';

const paragraph = (text: string) => <p>{text}</p>;

const SECTIONS: LegalSection[] = [
  {
    heading: '1. Description of Service',
    body: paragraph(
      'Tourvane is software for planning and running concert tours: tours and show dates, day sheets, travel, budgets, expenses, riders, advancing, a venue directory and merchandise. It is offered as a desktop application, a web application and a few public pages.',
    ),
  },
  {
    heading: '2. Eligibility and Accounts',
    body: paragraph(
      'You must be at least 16 years old and able to enter into this agreement to use Tourvane. You are responsible for your account, for keeping your password secret and for what happens under your account. Tell us at once if you believe someone else is using it.',
    ),
  },
  {
    heading: '3. User Content and Ownership',
    body: paragraph(
      'Everything you and your team enter or upload stays yours. You give us the permission we need to store, copy and display it in order to run the service for you and the people you share it with. You confirm that you have the right to put it into Tourvane.',
    ),
  },
  {
    heading: '4. Acceptable Use',
    body: paragraph(
      'Do not use Tourvane to break the law, to send unsolicited e-mail, to upload harmful software, to reach data you have not been given access to, or to disrupt the service for others. We may suspend accounts that do.',
    ),
  },
  {
    heading: '5. Third-Party Services',
    body: paragraph(
      'Some features rely on outside services such as mail providers, maps, weather forecasts and exchange rates. Their terms apply to their part, and we cannot promise that they are always available or accurate.',
    ),
  },
  {
    heading: '6. Service Availability and Changes',
    body: paragraph(
      'We work to keep Tourvane available and your data in step, and the application keeps working offline. We may change, add or remove features; when a change takes away something you rely on, we will tell you in advance where we can.',
    ),
  },
  {
    heading: '7. Disclaimers and Limitation of Liability',
    body: paragraph(
      'Tourvane is provided as it is. Figures such as budgets, exchange rates, travel times and settlements are planning aids: check them before you rely on them. As far as the law allows, we are not liable for indirect or consequential losses, and our total liability is limited to the amount you paid us in the twelve months before the claim.',
    ),
  },
  {
    heading: '8. Data Backup and Loss',
    body: paragraph(
      'We back up the hosted data regularly, and changes made offline are kept on your device until they reach the server. Keep your own exports of records that matter to you; we cannot restore data that was deleted on purpose after it has left the bin.',
    ),
  },
  {
    heading: '9. Termination',
    body: paragraph(
      'You may stop using Tourvane and close your account at any time. We may end or suspend your access if you break these terms, after telling you why unless the law or safety forbids it. Sections that by their nature survive termination do so.',
    ),
  },
  {
    heading: '10. Intellectual Property',
    body: paragraph(
      'The Tourvane software, name, logo and design belong to us. These terms give you the right to use them as part of the service and no other right.',
    ),
  },
  {
    heading: '11. Indemnification',
    body: paragraph(
      'You agree to cover our reasonable costs arising from claims by others that your content or your use of Tourvane broke the law or these terms.',
    ),
  },
  {
    heading: '12. Modifications to Terms',
    body: paragraph(
      'We may update these terms. The date at the top shows the current version; for important changes we will tell you before they take effect. Continuing to use Tourvane afterwards means you accept the new terms.',
    ),
  },
  {
    heading: '13. Governing Law and Disputes',
    body: paragraph(
      'These terms are governed by the law of the country where the operator of the service is established. Before going to court, we both agree to try to settle a dispute informally by contacting each other.',
    ),
  },
  {
    heading: '14. Entire Agreement',
    body: paragraph(
      'These terms, together with the privacy policy, are the whole agreement between you and us about Tourvane. If one part is found unenforceable, the rest stays in force.',
    ),
  },
  {
    heading: '15. Contact Information',
    body: (
      <>
        <p>Questions about these terms are welcome:</p>
        <ContactLines />
      </>
    ),
  },
];

export default function Terms() {
  return <LegalPage title="Terms of Service" sections={SECTIONS} />;
}
