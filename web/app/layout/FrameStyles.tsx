// Design tokens the frame injects for every signed-in page: page background, headings, the frosted and
// glass-card surfaces, module accents and the motion helpers pages reuse by class name.
import { PAGE_GRADIENT } from './frameTheme';

const FONT_STACK = "-apple-system, BlinkMacSystemFont, 'SF Pro Display', 'Segoe UI', Roboto, Oxygen, Ubuntu, Cantarell, sans-serif";

const MODULE_ACCENTS = [
  ['module-budgeting', '#6366F1', '#A5B4FC', 'rgba(99, 102, 241, 0.3)'],
  ['module-on-the-road', '#10B981', '#6EE7B7', 'rgba(16, 185, 129, 0.3)'],
  ['module-tourvane', '#F97316', '#FDBA74', 'rgba(249, 115, 22, 0.3)'],
] as const;

export function frameStyleRules(lightMode: boolean): string {
  const accents = MODULE_ACCENTS.map(
    ([name, colour, lightColour, glow]) =>
      `.${name} { border-color: ${lightMode ? lightColour : colour}; }\n.${name}:hover { box-shadow: 0 0 30px ${glow}; }`,
  ).join('\n');
  return `
html { min-height: 100%; background: ${lightMode ? PAGE_GRADIENT.light : PAGE_GRADIENT.dark}, ${lightMode ? '#F5F6F8' : '#0a0a0f'}; }
body { background: transparent; font-family: ${FONT_STACK}; }
h1, h2, h3, h4, h5, h6 { color: ${lightMode ? '#111827' : '#F5F7FA'}; }
h1 { font-family: 'Arial Black', ${FONT_STACK}; font-weight: 900; text-transform: uppercase; letter-spacing: 0.424em; }
.frosted { background: ${lightMode ? 'rgba(255, 255, 255, 0.9)' : 'rgba(15, 15, 25, 0.7)'}; border: 1px solid ${lightMode ? '#E5E7EB' : 'rgba(255, 255, 255, 0.05)'};${lightMode ? ' box-shadow: 0 2px 8px rgba(0, 0, 0, 0.04);' : ''} backdrop-filter: blur(24px); -webkit-backdrop-filter: blur(24px); }
.glass-card { background: ${lightMode ? '#FFFFFF' : 'linear-gradient(135deg, rgba(15, 23, 42, 0.9) 0%, rgba(30, 41, 59, 0.8) 100%)'}; border: 1px solid ${lightMode ? '#E5E7EB' : '#334155'}; box-shadow: ${lightMode ? '0 1px 3px rgba(0, 0, 0, 0.06)' : '0 20px 40px rgba(0, 0, 0, 0.45)'}; backdrop-filter: blur(20px); -webkit-backdrop-filter: blur(20px); }
${accents}
.smooth-shadow { box-shadow: 0 1px 2px rgba(0, 0, 0, 0.3), 0 8px 24px rgba(0, 0, 0, 0.25); }
.hover-lift { transition: transform 0.4s ease; }
.hover-lift:hover { transform: translateY(-4px) scale(1.01); }
.hover-glow { transition: box-shadow 0.3s ease; }
`;
}

export function FrameStyles({ lightMode }: { lightMode: boolean }) {
  return <style data-frame-styles="">{frameStyleRules(lightMode)}</style>;
}
